// The course maker's screen as the window and the screenshots show it, compared pixel by pixel
// with a reviewed image: a scripted run with fixed clock and draws, stopped at the SELECT prompt
// of a reversed candidate at course position 6. It holds the banner, the course number, the
// label and the REVERSE mark, the menu, the prompt, the legend in its colours and both preview
// columns of course 1. Independently of the image, every preview pixel is checked against the
// colour digits of the library rows that the answers picked.
//
// The golden image depends on the glyphs of Debian's unifont_jp.hex; the test is skipped where
// that font is not installed. After a reviewed change of the screen, KRSX_UPDATE_GOLDEN=1 writes
// the new image into the source tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "console/console.h"
#include "console/program_end.h"
#include "render/screen_renderer.h"
#include "course_maker/course_maker.h"
#include "formats/tiles.h"
#include "image/png_file.h"
#include "testing/process.h"
#include "testing/winding_libraries.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(__FILE__).parent_path() / "golden" / "course_maker_position6.png";

using test::winding_map_row;

// The pieces that the answers below leave on the screen, in course-position order.
struct ShownPiece {
  int library;
  int piece;
  bool reversed;
};

const std::vector<std::string> kAnswers = {
    "8", "Y",       // eight libraries; create KRSX.MAK
    "Y",            // 1: start piece of library 1
    "N", "Y",       // 2: piece 1 of library 1 skipped, then taken reversed
    "2", "Y",       // 3: jump to library 2, piece 1
    "N", "N", "Y",  // 4: piece 1 both ways skipped, piece 2 taken
    "Y",            // 5: piece 1 of library 2
    "N",            // 6: piece 1 skipped; its reversed form is offered and the run stops there
};
const ShownPiece kShown[] = {{1, 0, false}, {1, 1, true},  {2, 1, false},
                             {2, 2, false}, {2, 1, false}, {2, 1, true}};

class GoldenScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_winding_libraries(folder_.path());
    try {
      maker_.run();
      FAIL() << "the run ended without waiting";
    } catch (const ProgramEnd& end) {
      // The script ran out at the SELECT prompt of position 6.
      ASSERT_EQ(end.status, kStatusFailure) << end.reason;
      ASSERT_EQ(keyboard_.consumed(), kAnswers.size());
    }
  }

  test::TempDir folder_;
  NullDisplay display_;
  ScriptedLineKeyboard keyboard_{kAnswers};
  FixedClock clock_{{"12:34:56"}};
  ScriptedRandom random_{{0.25f, 0.75f}};
  FileTable files_{folder_.path()};
  Console console_{Machine{display_, keyboard_, clock_, random_, files_}};
  CourseMaker maker_{console_};
};

TEST_F(GoldenScreenTest, PreviewColumnsHoldThePiecesAtTheirPixels) {
  Image image = ScreenRenderer().render(console_.text(), console_.graphics());
  // Expected colour of every pixel of course 1's strip, x 112 to 171, y 20 to 379.
  std::vector<int> expected(60 * 360, 0);
  for (int position = 1; position <= 6; ++position) {
    const ShownPiece& shown = kShown[position - 1];
    int left = position <= 5 ? 0 : 30;
    int top = position <= 5 ? (position - 1) * 50 : (position - 6) * 50 + 100;
    tiles::MirrorToggle toggle;
    for (int row = 0; row < 50; ++row) {
      std::string cells = winding_map_row(shown.library, shown.piece, row);
      if (shown.reversed) cells = tiles::mirror_row(cells, tiles::RowKind::map, toggle);
      for (int column = 0; column < 25; ++column)
        expected[(top + row) * 60 + left + column] =
            tiles::colour_digit(static_cast<std::uint8_t>(cells[column])) - '0';
    }
  }
  int wrong = 0;
  std::string first;
  for (int y = 20; y < 380; ++y) {
    for (int x = 112; x < 172; ++x) {
      Rgb want = palette_colour(expected[(y - 20) * 60 + (x - 112)]);
      if (image.at(x, y) == want) continue;
      if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
  // Nothing is drawn outside the strip.
  for (int y = 0; y < kPixelHeight; ++y)
    for (int x = 172; x < kPixelWidth; ++x)
      ASSERT_EQ(console_.graphics().at(x, y), 0) << x << "," << y;
}

TEST_F(GoldenScreenTest, ScreenEqualsTheReviewedImage) {
  if (BitmapFont::standard().size() == 0) GTEST_SKIP() << "unifont_jp.hex is not installed";
  Image image = ScreenRenderer().render(console_.text(), console_.graphics());
  if (getenv("KRSX_UPDATE_GOLDEN")) {
    ASSERT_EQ(write_png(kGolden.string(), image).message(), "");
    GTEST_SKIP() << "wrote " << kGolden;
  }
  auto golden = read_png(kGolden.string());
  ASSERT_TRUE(golden) << golden.message();
  const Image& want = *golden;
  ASSERT_EQ(want.width(), kPixelWidth);
  ASSERT_EQ(want.height(), kPixelHeight);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < kPixelHeight; ++y) {
    for (int x = 0; x < kPixelWidth; ++x) {
      if (image.at(x, y) == want.at(x, y)) continue;
      if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  if (wrong > 0) {
    fs::path actual = fs::temp_directory_path() / "course_maker_position6.actual.png";
    EXPECT_TRUE(write_png(actual.string(), image));
    ADD_FAILURE() << wrong << " pixels differ, the first at " << first << "; this run's image is "
                  << actual;
  }
}

}  // namespace
}  // namespace krsx
