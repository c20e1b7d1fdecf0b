#include "web/page_display.h"

#include <gtest/gtest.h>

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
  PageDisplay display{PageHooks{
      .draw =
          [this](const std::uint8_t* rgba) {
            ++draws;
            last.assign(rgba, rgba + kPageWidth * kPageHeight * 4);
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
