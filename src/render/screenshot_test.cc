/*
 * Runs the screenshot functions against a real temporary folder, made afresh for each test and
 * removed afterwards. The tests cover the choice of name, the written PNG read back and compared
 * with the renderer's image, and the error for a folder that does not exist.
 */
#include "render/screenshot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace krsx {
namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test runs in parallel out of each other's folders.
    folder_ = fs::temp_directory_path() /
              ("krsx_shot_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that died may have left a folder under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  fs::path folder_;
};

TEST_F(ScreenshotTest, NextNameIsOneAboveTheHighestScreenshot) {
  struct Case {
    std::vector<std::string> present;
    std::string next;
  } cases[] = {
      {{}, "KRSXSHOT-001.png"},
      {{"KRSXSHOT-001.png", "KRSXSHOT-002.png"}, "KRSXSHOT-003.png"},
      {{"KRSXSHOT-007.png"}, "KRSXSHOT-008.png"},
      {{"krsxshot-041.PNG"}, "KRSXSHOT-042.png"},
      {{"KRSXSHOT-999.png"}, "KRSXSHOT-1000.png"},
      {{"KRSXSHOT-abc.png", "KRSXSHOT-.png", "KRSXSHOT-005.txt", "XKRSXSHOT-009.png"},
       "KRSXSHOT-001.png"},
  };
  for (const auto& c : cases) {
    // Files of the previous case would otherwise raise the highest number.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& name : c.present) touch(name);
    EXPECT_EQ(next_screenshot_name(folder_), c.next) << c.present.size();
  }
}

TEST_F(ScreenshotTest, WritesTheRenderedScreenAsPng) {
  TextPlane text;
  GraphicsPlane graphics;
  graphics.plot(100, 200, 6);
  text.put("KRSX");
  ScreenRenderer renderer;
  auto written = write_screenshot(folder_, text, graphics, renderer);
  ASSERT_TRUE(written) << written.message();
  EXPECT_EQ(*written, folder_ / "KRSXSHOT-001.png");
  auto back = read_png(written->string());
  ASSERT_TRUE(back);
  // PNG is lossless, so the images must match exactly. Without an installed font both hold the
  // same boxes, and the comparison still works.
  EXPECT_EQ(*back, renderer.render(text, graphics));

  auto second = write_screenshot(folder_, text, graphics, renderer);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, folder_ / "KRSXSHOT-002.png");
}

TEST_F(ScreenshotTest, UnwritableFolderIsAnErrorNamingTheFile) {
  // The scan of a missing folder finds nothing, hence number 001; the open then fails with
  // something other than EEXIST, which ends the attempts at once.
  auto written = write_screenshot(folder_ / "missing", Image(2, 2));
  ASSERT_FALSE(written);
  EXPECT_NE(written.message().find("KRSXSHOT-001.png"), std::string::npos);
}

}  // namespace
}  // namespace krsx
