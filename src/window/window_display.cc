/*
 * Turns the text and graphics planes into one image, with an optional strip of captions below, and
 * hands it to the shared window. A refresh notes the planes, takes window events when the program
 * is working, then draws if the screen differs from what was last shown. The F12 and F2 handlers
 * run inside the window's pump and work on the planes noted by the latest refresh, so those must
 * stay alive until close.
 */
#include "window/window_display.h"

#include <algorithm>
#include <variant>

#include "captions/captions.h"
#include "console/program_end.h"
#include "render/screenshot.h"
#include "window/sdl_api.h"

namespace krsx {
namespace {

constexpr std::uint64_t kFrameMilliseconds = 30;
// Lines of the captions' strip: what the program waits for, messages, the piece, the legend.
constexpr int kStripLines = 6;
constexpr int kStripColour = 7;

}  // namespace

WindowDisplay::WindowDisplay(std::shared_ptr<SdlWindow> window, const BitmapFont& font,
                             bool captions)
    : window_(std::move(window)), renderer_(font), captions_(captions) {
  window_->set_screenshot_handler([this] { take_screenshot(); });
  window_->set_captions_toggle([this] { toggle_captions(); });
}

// The window is shared and may live on, so the handlers holding this object are removed.
WindowDisplay::~WindowDisplay() {
  window_->set_screenshot_handler(nullptr);
  window_->set_captions_toggle(nullptr);
}

void WindowDisplay::refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) {
  text_ = &text;
  graphics_ = &graphics;
  if (!waiting) {
    std::uint64_t now = sdl().GetTicks64();
    // Returning here also skips the pump, so a tight loop of plots polls events no more often than
    // it draws.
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
  renderer_.render_into(screen_, text, graphics, RenderOptions{.cursor = cursor});
  compose(text, cursor);
  window_->show(frame_);
  if (cursor) {
    // Text positions count from 1: column 10, row 3 lies 9 cells right and 2 down.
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

// The strip is drawn as text rows of the machine's own screen would be, with the same font.
void WindowDisplay::compose(const TextPlane& text, bool waiting) {
  strip_.clear();
  if (captions_) {
    strip_ = captions::screen_captions(text, waiting).lines();
    // Padding or cutting to a fixed count keeps the frame height steady; a changed height would
    // make the window resize itself.
    strip_.resize(kStripLines);
  }
  const int strip_height = static_cast<int>(strip_.size()) * kCellHeight;
  frame_ = Image(kPixelWidth, kPixelHeight + strip_height);
  std::copy(screen_.bytes().begin(), screen_.bytes().end(), frame_.bytes().begin());
  if (strip_.empty()) return;
  TextPlane lines;
  lines.set_colour(kStripColour);
  for (std::size_t i = 0; i < strip_.size(); ++i) {
    lines.locate(static_cast<int>(i) + 1, 1);
    lines.put(strip_[i].substr(0, kTextColumns));
  }
  Image drawn = renderer_.render(lines, GraphicsPlane());
  const std::size_t screen_bytes = screen_.bytes().size();
  // The caption lines are rendered as a whole screen, of which only the top strip_height rows are
  // kept, at 3 bytes a pixel.
  std::copy_n(drawn.bytes().begin(), static_cast<std::size_t>(strip_height) * kPixelWidth * 3,
              frame_.bytes().begin() + static_cast<std::ptrdiff_t>(screen_bytes));
}

void WindowDisplay::toggle_captions() {
  captions_ = !captions_;
  if (text_ && graphics_) {
    // The planes may be unchanged, so the record of what was shown is dropped to force a redraw.
    shown_ = ShownScreen{};
    draw(*text_, *graphics_, true);
  }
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
