#include "window/window_display.h"

#include <variant>

#include "console/program_end.h"
#include "render/screenshot.h"
#include "window/sdl_api.h"

namespace krsx {
namespace {

constexpr std::uint64_t kFrameMilliseconds = 30;

}  // namespace

WindowDisplay::WindowDisplay(std::shared_ptr<SdlWindow> window, const BitmapFont& font)
    : window_(std::move(window)), renderer_(font) {
  window_->set_screenshot_handler([this] { take_screenshot(); });
}

WindowDisplay::~WindowDisplay() { window_->set_screenshot_handler(nullptr); }

void WindowDisplay::refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) {
  text_ = &text;
  graphics_ = &graphics;
  if (!waiting) {
    std::uint64_t now = sdl().GetTicks64();
    if (shown_.anything_drawn() && now - last_draw_ms_ < kFrameMilliseconds) return;
    window_->pump(0);
    if (window_->interrupt_queued()) end_program(kStatusInterrupt, "interrupted");
  }
  draw(text, graphics, waiting);
  // Counted from the end of the drawing, so that a slow frame still leaves the program its time
  // to work.
  last_draw_ms_ = sdl().GetTicks64();
}

void WindowDisplay::draw(const TextPlane& text, const GraphicsPlane& graphics, bool cursor) {
  if (!shown_.differs(text, graphics, cursor)) return;
  renderer_.render_into(frame_, text, graphics, RenderOptions{.cursor = cursor});
  window_->show(frame_);
  if (cursor) {
    window_->set_text_cursor((text.cursor_column() - 1) * kCellWidth,
                             (text.cursor_row() - 1) * kCellHeight, kCellWidth, kCellHeight);
  }
  shown_.drawn(text, graphics, cursor);
}

void WindowDisplay::beep() { window_->beep(); }

void WindowDisplay::close(const TextPlane& text, const GraphicsPlane& graphics) {
  text_ = nullptr;
  graphics_ = nullptr;
  draw(text, graphics, false);
}

void WindowDisplay::take_screenshot() {
  if (!text_ || !graphics_) return;
  auto written =
      write_screenshot(window_->options().screenshot_folder, *text_, *graphics_, renderer_);
  if (written) {
    window_->set_status(written->filename().string() + " written");
  } else {
    window_->set_status("screenshot failed: " + written.message());
  }
}

}  // namespace krsx
