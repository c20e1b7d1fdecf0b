// The page's display: the 640x400 screen drawn by the same renderer as the window and handed
// to the page as RGBA pixels for its canvas. It draws when the program waits (with the cursor)
// and at most every ~30 ms while it works; between draws of a long run it gives the browser a
// turn now and then, so that the canvas is painted and Ctrl-C and the page's buttons are taken.
// After the run the last screen is kept, for the page and for screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/display.h"
#include "render/screen_renderer.h"
#include "render/shown_screen.h"

namespace krsx::web {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 400;

// What the display asks of the page.
struct PageHooks {
  std::function<void(const std::uint8_t* rgba)> draw;  // kPageWidth x kPageHeight x 4 bytes
  std::function<void()> beep;
  std::function<void()> give_turn;  // suspends the dialogue for a moment, the page runs
  std::function<std::uint64_t()> now_ms;
};

class PageDisplay : public Display {
 public:
  explicit PageDisplay(PageHooks hooks, const BitmapFont& font = BitmapFont::standard());

  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override;
  void beep() override { hooks_.beep(); }
  void close(const TextPlane& text, const GraphicsPlane& graphics) override;

  // The screen now (or when the run ended) without the cursor, as the window's screenshots
  // show it: kPageWidth x kPageHeight x 4 bytes; an empty screen before any run.
  const std::vector<std::uint8_t>& screenshot();
  // The text plane now (or when the run ended) as UTF-8, one line a row, trailing blanks dropped.
  std::string screen_text() const;
  // The English captions of the screen now (captions/captions.h), one a line; none after the
  // run, whose waits are over.
  std::string captions_text() const;

 private:
  void draw(const TextPlane& text, const GraphicsPlane& graphics, bool cursor);
  static void to_rgba(const Image& image, std::vector<std::uint8_t>& rgba);

  PageHooks hooks_;
  ScreenRenderer renderer_;
  Image frame_;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shot_;
  const TextPlane* text_ = nullptr;
  const GraphicsPlane* graphics_ = nullptr;
  // The planes as the run left them, once it has ended.
  std::optional<TextPlane> last_text_;
  std::optional<GraphicsPlane> last_graphics_;
  ShownScreen shown_;
  std::uint64_t last_draw_ms_ = 0;
  std::uint64_t last_turn_ms_ = 0;
  unsigned refreshes_ = 0;
  bool waiting_ = false;
};

}  // namespace krsx::web
