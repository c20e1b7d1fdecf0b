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

#include <cmath>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "console/program_end.h"
#include "console/screen_renderer.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "image/png_file.h"

namespace krsx {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(__FILE__).parent_path() / "golden" / "course_maker_position6.png";

// Tiles of each preview colour; 4 and 5 are mirror partners, so a mirrored piece shows it.
constexpr std::uint8_t kRoad = 2, kLeftEdge = 4, kRightEdge = 5, kGrass = 97, kWater = 85,
                       kSnow = 86, kObstacle = 45, kOil = 81, kBlack = 200;

// A winding road through grass, with water, snow, obstacles and oil; each library winds its own
// way, so that the pieces can be told apart in the preview.
std::string map_row(int library, int piece, int row) {
  int along = piece * 50 + row;
  int centre = 12 + static_cast<int>(std::lround(6 * std::sin((along + library * 37) / 19.0)));
  std::string cells(series::kCells, static_cast<char>(kGrass));
  for (int column = 0; column < series::kCells; ++column) {
    int from_centre = column - centre;
    std::uint8_t tile = kGrass;
    if (from_centre == -3) tile = kLeftEdge;
    else if (from_centre == 3) tile = kRightEdge;
    else if (from_centre > -3 && from_centre < 3) tile = kRoad;
    else if (from_centre < -5 && (along / 20 + library) % 2 == 0) tile = kWater;
    else if (from_centre > 5 && (along / 30 + library) % 3 == 1) tile = kSnow;
    if (tile == kRoad && along % 17 == library && from_centre == -2) tile = kObstacle;
    if (tile == kRoad && along % 11 == 3 && from_centre == 2) tile = kOil;
    if (column == 0 && library == 2) tile = kBlack;
    cells[column] = static_cast<char>(tile);
  }
  return cells + "\r\n";
}

std::string section_header(const std::string& name) {
  std::string header = name;
  while (header.size() < series::kSectionHeaderBytes) header += 'x';
  return header;
}

// A library file of ten pieces whose lanes are all open.
std::string library_file(int library) {
  std::string file;
  for (int half = 0; half < 2; ++half) {
    int offset = half == 0 ? 0 : library::kDirectionOffset;
    auto kind = half == 0 ? series::GridKind::map : series::GridKind::direction;
    std::string name = series::section_name(kind, 1);
    for (int piece = 0; piece < library::kPieces; ++piece) {
      file += library::header_line(name, piece, library::header_line_position(piece, offset));
      if (piece == 0) file += section_header(name);
      for (int row = 0; row < library::rows_in_piece(piece); ++row)
        file += half == 0 ? map_row(library, piece, row) : std::string(25, '4') + "\r\n";
    }
  }
  return file;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "krsx-golden-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The pieces that the answers below leave on the screen, in course-position order.
struct ShownPiece {
  int library;
  int piece;
  bool reversed;
};

const std::vector<std::string> kAnswers = {
    "8", "Y",        // eight libraries; create KRSX.MAK
    "Y",             // 1: start piece of library 1
    "N", "Y",        // 2: piece 1 of library 1 skipped, then taken reversed
    "2", "Y",        // 3: jump to library 2, piece 1
    "N", "N", "Y",   // 4: piece 1 both ways skipped, piece 2 taken
    "Y",             // 5: piece 1 of library 2
    "N",             // 6: piece 1 skipped; its reversed form is offered and the run stops there
};
const ShownPiece kShown[] = {{1, 0, false}, {1, 1, true}, {2, 1, false},
                             {2, 2, false}, {2, 1, false}, {2, 1, true}};

class GoldenScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(folder_.path() / "KRSXLIB.HED",
                section_header(std::string(series::kLgoName)) + std::string(200, 'h'));
    for (int library = 1; library <= 8; ++library)
      write_bytes(folder_.path() / library::file_name(library), library_file(library));
    try {
      maker_.run();
      FAIL() << "the run ended without waiting";
    } catch (const ProgramEnd& end) {
      // The script ran out at the SELECT prompt of position 6.
      ASSERT_EQ(end.status, kStatusFailure) << end.reason;
      ASSERT_EQ(keyboard_.consumed(), kAnswers.size());
    }
  }

  TempFolder folder_;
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
      std::string cells = map_row(shown.library, shown.piece, row);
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
    for (int x = 172; x < kPixelWidth; ++x) ASSERT_EQ(console_.graphics().at(x, y), 0) << x << "," << y;
}

TEST_F(GoldenScreenTest, ScreenEqualsTheReviewedImage) {
  if (BitmapFont::standard().size() == 0) GTEST_SKIP() << "unifont_jp.hex is not installed";
  Image image = ScreenRenderer().render(console_.text(), console_.graphics());
  if (getenv("KRSX_UPDATE_GOLDEN")) {
    ASSERT_EQ(write_png(kGolden.string(), image).message, "");
    GTEST_SKIP() << "wrote " << kGolden;
  }
  auto golden = read_png(kGolden.string());
  ASSERT_TRUE(std::holds_alternative<Image>(golden)) << std::get<PngError>(golden).message;
  const Image& want = std::get<Image>(golden);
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
    write_png(actual.string(), image);
    ADD_FAILURE() << wrong << " pixels differ, the first at " << first << "; this run's image is "
                  << actual;
  }
}

}  // namespace
}  // namespace krsx
