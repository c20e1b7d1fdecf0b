// The emulated screen in a window, as the old machine showed it: the renderer's 640x400 image
// scaled up by whole numbers. The screen is drawn when the program waits for input (with an
// underline cursor at the text cursor) and at most every ~30 ms while it works; in between, the
// window's events are taken too, so that it stays responsive and a close or Ctrl-C during a long
// run ends the run as an interrupt. F12 writes the screen, without the cursor, as the next
// KRSXSHOT-nnn.png and names the file in the window title.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display.h"
#include "render/screen_renderer.h"
#include "render/shown_screen.h"
#include "window/sdl_window.h"

namespace krsx {

class WindowDisplay : public Display {
 public:
  // With captions, the English captions of the screen stand in a strip under it (F2 hides and
  // shows the strip); the screenshots are of the screen alone.
  explicit WindowDisplay(std::shared_ptr<SdlWindow> window,
                         const BitmapFont& font = BitmapFont::standard(), bool captions = false);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override;
  void beep() override;
  void close(const TextPlane& text, const GraphicsPlane& graphics) override;

  // The image the window shows now (cursor included), for tests.
  const Image& frame() const { return frame_; }

 private:
  void draw(const TextPlane& text, const GraphicsPlane& graphics, bool cursor);
  void take_screenshot();
  void toggle_captions();
  // The frame: the screen, and under it the strip while it is shown.
  void compose(const TextPlane& text, bool waiting);

  std::shared_ptr<SdlWindow> window_;
  ScreenRenderer renderer_;
  Image frame_;
  Image screen_;
  bool captions_ = false;
  std::vector<std::string> strip_;  // the caption lines in the frame
  const TextPlane* text_ = nullptr;
  const GraphicsPlane* graphics_ = nullptr;
  ShownScreen shown_;
  std::uint64_t last_draw_ms_ = 0;
};

}  // namespace krsx
