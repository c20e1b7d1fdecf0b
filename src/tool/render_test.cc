#include "tool/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "formats/library.h"
#include "formats/tiles.h"
#include "image/png_file.h"
#include "testing/tool_fixtures.h"

namespace krsx::tool {
namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kWhite{255, 255, 255};

// Writes the picture to a PNG file and reads it back, as a viewer would see it.
Image through_png(const Image& image) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("krsxtool_render_" + std::to_string(getpid()) + ".png");
  Result<void> written = write_png(path.string(), image);
  EXPECT_TRUE(written) << written.message();
  Result<Image> read = read_png(path.string());
  std::filesystem::remove(path);
  if (!read) {
    ADD_FAILURE() << read.message();
    return {};
  }
  return *read;
}

// Every pixel of a cell has its colour.
void expect_cell(const Image& image, int x, int y, int scale, Rgb colour,
                 const std::string& where) {
  for (int dy = 0; dy < scale; ++dy) {
    for (int dx = 0; dx < scale; ++dx) {
      Rgb got = image.at(x + dx, y + dy);
      ASSERT_EQ(got, colour) << where << " pixel " << dx << "," << dy << " is " << int(got.red)
                             << "," << int(got.green) << "," << int(got.blue);
    }
  }
}

TEST(Render, ColourDigitsAreThePreviewColours) {
  EXPECT_EQ(colour_of_digit('0'), (Rgb{0, 0, 0}));
  EXPECT_EQ(colour_of_digit('1'), (Rgb{0, 0, 255}));
  EXPECT_EQ(colour_of_digit('2'), (Rgb{0, 255, 0}));
  EXPECT_EQ(colour_of_digit('3'), (Rgb{0, 255, 255}));
  EXPECT_EQ(colour_of_digit('4'), kRed);
  EXPECT_EQ(colour_of_digit('6'), kYellow);
  EXPECT_EQ(colour_of_digit('7'), kWhite);
}

TEST(Render, SeriesPictureHasEveryMapCellInItsColourAndMarksThePieceBoundaries) {
  const int scale = 3;
  generator::Series series = generator::make_series(11);
  generator::SeriesFile file = generator::encode(series);
  Image image = through_png(render_series(check_series(file.bytes), scale));
  // 4 + 8 columns of 25 + 7 gaps of 6 + 4 across; 10 + 510 + 4 down; times the scale.
  ASSERT_EQ(image.width(), 250 * scale);
  ASSERT_EQ(image.height(), 524 * scale);

  int obstacles = 0, roads = 0;
  for (int course = 1; course <= 8; ++course) {
    const std::vector<std::string>& rows =
        series.courses[static_cast<std::size_t>(course - 1)].map.rows;
    for (int row : {1, 50, 51, 255, 451, 510}) {
      for (int column = 1; column <= 25; ++column) {
        auto code = static_cast<std::uint8_t>(
            rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
        Rgb wanted = colour_of_digit(tiles::colour_digit(code));
        if (library::is_obstacle(code)) {
          wanted = kRed;
          ++obstacles;
        } else if (code < 40) {
          wanted = kYellow;
          ++roads;
        }
        expect_cell(image, series_cell_x(course, column, scale), series_cell_y(row, scale), scale,
                    wanted,
                    "course " + std::to_string(course) + " row " + std::to_string(row) +
                        " column " + std::to_string(column));
      }
    }
    // Marks beside the first row of every piece, on both sides, and none beside other rows.
    int left = series_cell_x(course, 1, scale) - 2 * scale;
    int right = series_cell_x(course, 25, scale) + 2 * scale;
    for (int row = 2; row <= 510; ++row) {
      Rgb wanted = row % 50 == 1 && row < 500 ? kMarkColour : kBackground;
      ASSERT_EQ(image.at(left, series_cell_y(row, scale)), wanted)
          << "course " << course << " row " << row;
      ASSERT_EQ(image.at(right, series_cell_y(row, scale)), wanted)
          << "course " << course << " row " << row;
    }
  }
  EXPECT_GT(obstacles, 0);
  EXPECT_GT(roads, 0);
  // The course number 1 above the first column, its 3 pixels wide glyph centred in 25 cells: the
  // middle pixel of its top row is white, the one left of it grey.
  EXPECT_EQ(image.at(series_cell_x(1, 1, scale) + 12 * scale, 2 * scale), kWhite);
  EXPECT_EQ(image.at(series_cell_x(1, 1, scale) + 11 * scale, 2 * scale), kBackground);
}

TEST(Render, RowsADamagedGridDoesNotGiveStayBackground) {
  generator::Damage damage;
  EXPECT_TRUE(generator::add_damage(damage, "overshoot=md2:30"));
  generator::SeriesFile file = generator::encode(generator::make_series(1, damage), damage);
  Image image = render_series(check_series(file.bytes), 1);
  EXPECT_NE(image.at(series_cell_x(2, 5, 1), series_cell_y(29, 1)), kBackground);
  for (int column = 1; column <= 25; ++column) {
    EXPECT_EQ(image.at(series_cell_x(2, column, 1), series_cell_y(30, 1)), kBackground);
    EXPECT_EQ(image.at(series_cell_x(2, column, 1), series_cell_y(510, 1)), kBackground);
  }
}

TEST(Render, LibraryPictureShowsTheTenPiecesWithTheirCodes) {
  const int scale = 2;
  generator::Series series = generator::make_series(2);
  std::string file = build_library_set(series).libraries[0];
  LibraryCheck check = check_library(file);
  Image image = through_png(render_library(check, scale));
  ASSERT_EQ(image.width(), 312 * scale);
  ASSERT_EQ(image.height(), 87 * scale);
  const std::vector<std::string>& rows = series.courses[0].map.rows;
  for (int piece = 0; piece < 10; ++piece) {
    int count = piece == 9 ? 60 : 50;
    for (int row : {1, count}) {
      for (int column : {1, 2, 9, 13, 17, 24, 25}) {
        auto code = static_cast<std::uint8_t>(rows[static_cast<std::size_t>(50 * piece + row - 1)]
                                                  [static_cast<std::size_t>(column - 1)]);
        expect_cell(image, library_cell_x(piece, column, scale), library_cell_y(row, scale), scale,
                    colour_of_digit(tiles::colour_digit(code)), "piece " + std::to_string(piece));
      }
    }
    // Below a 50-row piece its exit code, not an 11th row: grey.
    if (piece < 9) {
      EXPECT_EQ(image.at(library_cell_x(piece, 1, scale), library_cell_y(51, scale)), kBackground);
    }
    // The top row of each code digit has its middle pixel lit: white for an open lane, red for
    // a closed one. Three digits of 3 pixels and 1 between, centred in 25 cells.
    const PieceLine& line = check.parts[0].pieces[static_cast<std::size_t>(piece)];
    for (int lane = 0; lane < 3; ++lane) {
      int x = library_cell_x(piece, 1, scale) + (7 + 4 * lane + 1) * scale;
      EXPECT_EQ(image.at(x, 9 * scale),
                line.entry_code[static_cast<std::size_t>(lane)] == '0' ? kWhite : kRed)
          << "entry code of piece " << piece;
      int below = library_cell_y(count + 1, scale) + 2 * scale;
      EXPECT_EQ(image.at(x, below),
                line.exit_code[static_cast<std::size_t>(lane)] == '0' ? kWhite : kRed)
          << "exit code of piece " << piece;
    }
  }
}

}  // namespace
}  // namespace krsx::tool
