// The page's display: the 640x400 screen drawn by the same renderer as the window and handed
// to the page as RGBA pixels for its canvas. It draws when the program waits (with the cursor)
// and at most every ~30 ms while it works, and of a frame only the text rows whose cells, pixels
// or cursor changed (the page copies and paints only those); between draws of a long run it gives
// the browser a turn now and then, so that the canvas is painted and Ctrl-C and the page's buttons
// are taken. After the run the last screen is kept, for the page and for screenshots.
#pragma once

#include <array>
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
  // The screen, kPageWidth x kPageHeight x 4 bytes, of which only pixel rows top to top +
  // height - 1 changed since the last draw.
  std::function<void(const std::uint8_t* rgba, int top, int height)> draw;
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
  // The text plane now (or when the run ended) as UTF-8, one line a row, trailing blanks dropped;
  // only the rows that changed since the last call are converted again.
  std::string screen_text();
  // The English captions of the screen now (captions/captions.h), one a line; none after the
  // run, whose waits are over.
  std::string captions_text() const;

 private:
  void draw(const TextPlane& text, const GraphicsPlane& graphics, bool cursor);
  // Whether text row `row` would look other than as drawn last; and noting it drawn.
  bool row_differs(const TextPlane& text, const GraphicsPlane& graphics, int row,
                   bool cursor) const;
  void row_drawn(const TextPlane& text, const GraphicsPlane& graphics, int row, bool cursor);
  // Pixel rows top to top + height - 1 of the image into rgba (kPageWidth x kPageHeight x 4).
  static void to_rgba(const Image& image, std::vector<std::uint8_t>& rgba, int top = 0,
                      int height = kPageHeight);

  // What a text row showed when it was drawn last.
  struct ShownRow {
    bool drawn = false;
    std::array<Cell, kTextColumns> cells{};
    std::uint64_t band_revision = 0;
    int cursor_column = 0;  // 0: no cursor in the row
    int cursor_colour = 0;
  };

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
  // Each row as screen_text() converted it last, and the cells it converted.
  struct TextRow {
    bool converted = false;
    std::array<Cell, kTextColumns> cells{};
    std::string line;
  };
  std::array<TextRow, kTextRows> text_rows_{};
  std::array<ShownRow, kTextRows> rows_{};
  // The planes drawn last: other planes (a new run's) are drawn whole.
  const TextPlane* drawn_text_ = nullptr;
  const GraphicsPlane* drawn_graphics_ = nullptr;
  std::uint64_t last_draw_ms_ = 0;
  std::uint64_t last_turn_ms_ = 0;
  unsigned refreshes_ = 0;
  bool waiting_ = false;
};

}  // namespace krsx::web
