#include "web/page_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "console/sjis.h"

namespace krsx::web {
namespace {

// A page with a clock the test moves, counting draws and turns.
struct Page {
  std::uint64_t now = 1000;
  int draws = 0;
  int turns = 0;
  std::vector<std::uint8_t> last;
  // What the page holds: only the rows said to have changed taken from each draw.
  std::vector<std::uint8_t> canvas = std::vector<std::uint8_t>(kPageWidth * kPageHeight * 4);
  int top = 0;
  int height = 0;
  PageDisplay display{PageHooks{
      .draw =
          [this](const std::uint8_t* rgba, int from, int rows) {
            ++draws;
            last.assign(rgba, rgba + kPageWidth * kPageHeight * 4);
            top = from;
            height = rows;
            const auto first = static_cast<std::ptrdiff_t>(from) * kPageWidth * 4;
            const auto count = static_cast<std::ptrdiff_t>(rows) * kPageWidth * 4;
            std::copy(rgba + first, rgba + first + count, canvas.begin() + first);
          },
      .beep = [] {},
      .give_turn = [this] { ++turns; },
      .now_ms = [this] { return now; },
  }};
};

std::vector<std::uint8_t> rgba_of(const Image& image) {
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < image.bytes().size(); i += 3) {
    rgba.insert(rgba.end(), {image.bytes()[i], image.bytes()[i + 1], image.bytes()[i + 2], 0xFF});
  }
  return rgba;
}

TEST(PageDisplay, DrawsAtEveryWaitAndAtMostEveryFrameWhileWorking) {
  Page page;
  TextPlane text;
  GraphicsPlane graphics;
  text.put(sjis("SELECT ? "));
  page.display.refresh(text, graphics, true);
  EXPECT_EQ(page.draws, 1);
  EXPECT_EQ(page.turns, 0);  // a wait gives the turn itself
  page.display.refresh(text, graphics, true);
  EXPECT_EQ(page.draws, 1) << "nothing changed";
  // While working, the clock is looked at every 16th refresh.
  auto working = [&] {
    for (int i = 0; i < 16; ++i) page.display.refresh(text, graphics, false);
  };
  graphics.plot(200, 100, 2);
  page.now += 5;
  working();
  EXPECT_EQ(page.draws, 1) << "too soon after the last";
  page.now += 30;
  working();
  EXPECT_EQ(page.draws, 2);
  EXPECT_EQ(page.turns, 1);
  // The canvas shows the renderer's image, with the cursor while waiting.
  page.display.refresh(text, graphics, true);
  EXPECT_EQ(page.last,
            rgba_of(ScreenRenderer().render(text, graphics, RenderOptions{.cursor = true})));
}

// Each frame hands over only the rows that changed: the page's canvas, which takes only those,
// shows after every step what the renderer draws of the whole screen.
TEST(PageDisplay, AFrameHandsOverTheRowsThatChanged) {
  Page page;
  TextPlane text;
  GraphicsPlane graphics;
  constexpr int kAny = -1;  // rows not checked
  struct Step {
    const char* what;
    std::function<void()> change;
    bool waiting;  // drawn with the cursor; else as the program works
    int top;       // the first pixel row handed over
    int height;    // how many
  };
  const std::vector<Step> steps = {
      {"the first frame is whole", [] {}, true, 0, kPageHeight},
      {"text in row 3, the cursor from row 1 to it",
       [&] { text.locate(3, 10), text.put(sjis("コース")); }, true, 0, 3 * 16},
      {"a pixel behind row 20", [&] { graphics.plot(5, 19 * 16 + 7, 3); }, true, 19 * 16, 16},
      {"the cursor gone from row 3", [] {}, false, 32, 16},
      {"a line behind rows 5 to 7",
       [&] {
         for (int y = 64; y < 112; ++y) graphics.plot(300, y, 6);
       },
       false, 64, 48},
      {"the cursor's colour", [&] { text.set_colour(2); }, true, 32, 16},
      {"the cursor moved to row 9", [&] { text.locate(9, 1); }, true, 32, 7 * 16},
      {"rows scrolled",
       [&] {
         text.locate(25, 1);
         text.new_line();
       },
       true, kAny, kAny},
      {"the plane cleared", [&] { graphics.clear(); }, true, kAny, kAny},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    if (step.waiting) {
      page.display.refresh(text, graphics, true);
    } else {
      page.now += 100;
      for (int i = 0; i < 16; ++i) page.display.refresh(text, graphics, false);
    }
    EXPECT_EQ(page.canvas, rgba_of(ScreenRenderer().render(text, graphics,
                                                           RenderOptions{.cursor = step.waiting})));
    if (step.top != kAny) {
      EXPECT_EQ(page.top, step.top);
      EXPECT_EQ(page.height, step.height);
    }
  }
  const int draws = page.draws;
  page.display.refresh(text, graphics, true);
  EXPECT_EQ(page.draws, draws) << "nothing changed, nothing handed over";
}

// The text is converted again only where a row changed: a row changed, scrolled or cleared
// shows in the next text, and so do other planes.
TEST(PageDisplay, TheScreensTextFollowsEveryRow) {
  Page page;
  TextPlane text;
  GraphicsPlane graphics;
  auto expected = [&](const TextPlane& plane) {
    std::string lines;
    for (int row = 1; row <= kTextRows; ++row) {
      std::string line = sjis_to_utf8(plane.row_bytes(row));
      lines += line.erase(line.find_last_not_of(' ') + 1) + "\n";
    }
    return lines;
  };
  EXPECT_EQ(page.display.screen_text(), "") << "no screen before a run";
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"text in row 3",
       [&] {
         text.locate(3, 10);
         text.put(sjis("コース"));
       }},
      {"the same row written over", [&] { text.locate(3, 10), text.put(sjis("AB")); }},
      {"rows scrolled",
       [&] {
         text.locate(25, 1);
         text.new_line();
       }},
      {"cleared", [&] { text.clear(); }},
  };
  for (const auto& [what, change] : steps) {
    SCOPED_TRACE(what);
    change();
    page.display.refresh(text, graphics, true);
    EXPECT_EQ(page.display.screen_text(), expected(text));
  }
  TextPlane other;
  other.put(sjis("終了"));
  page.display.close(other, graphics);
  EXPECT_EQ(page.display.screen_text(), expected(other));
}

TEST(PageDisplay, TheLastScreenOutlivesTheRun) {
  Page page;
  auto text = std::make_unique<TextPlane>();
  auto graphics = std::make_unique<GraphicsPlane>();
  text->locate(3, 5);
  text->put(sjis("終了しました"));
  graphics->plot(120, 30, 4);
  page.display.refresh(*text, *graphics, true);
  page.display.close(*text, *graphics);
  const Image expected = ScreenRenderer().render(*text, *graphics);
  text.reset();
  graphics.reset();
  EXPECT_EQ(page.display.screenshot(), rgba_of(expected));
  EXPECT_EQ(page.last, rgba_of(expected)) << "the canvas is left without the cursor";
  EXPECT_EQ(page.display.screen_text().substr(0, 25), "\n\n    終了しました\n");
}

}  // namespace
}  // namespace krsx::web
