// The terminal display as a terminal emulator shows it: the planes are rendered into a file, the
// bytes fed to libvterm, and the emulator's cells are read back.
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "console/sjis.h"
#include "terminal/terminal_display.h"
#include "testing/block_shares.h"
#include "testing/pty_screen.h"

namespace krsx {
namespace {

using test::EmulatedScreen;

class TerminalDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KRSX_HAVE_VTERM
    GTEST_SKIP() << "built without libvterm";
#endif
    file_ = ::tmpfile();
    ASSERT_NE(file_, nullptr);
    display_ = std::make_unique<TerminalDisplay>(::fileno(file_));
  }
  void TearDown() override {
    display_.reset();
    if (file_) ::fclose(file_);
  }

  // What the display wrote since the last call, also fed to the emulator.
  std::string take_output() {
    std::string out;
    ::lseek(::fileno(file_), static_cast<off_t>(read_so_far_), SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(::fileno(file_), buffer, sizeof buffer)) > 0) out.append(buffer, n);
    read_so_far_ += out.size();
    screen_.feed(out);
    return out;
  }
  void show(bool waiting = true) {
    display_->refresh(text_, graphics_, waiting);
    take_output();
  }
  void print_at(int row, int column, int colour, const std::string& utf8) {
    text_.locate(row, column);
    text_.set_colour(colour);
    text_.put(sjis(utf8));
  }
  void fill_pixels(int x0, int y0, int width, int height, int colour) {
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) graphics_.plot(x, y, colour);
  }
  // The characters of a row from a column on, one per cell ("" for a wide character's second
  // cell, which the checks below write as "|").
  std::string cells(int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c) {
      std::string cell = screen_.cell_text(row, c);
      out += cell.empty() ? "|" : cell;
    }
    return out;
  }

  FILE* file_ = nullptr;
  std::size_t read_so_far_ = 0;
  std::unique_ptr<TerminalDisplay> display_;
  TextPlane text_;
  GraphicsPlane graphics_;
  EmulatedScreen screen_{25, 80};
};

TEST_F(TerminalDisplayTest, ShowsEachCharacterAtItsColumnInItsColour) {
  print_at(1, 1, 7, "ﾗｲﾌﾞﾗﾘｨ");
  print_at(2, 5, 6, "コース〜");
  text_.set_colour(2);
  text_.put("A");
  for (int colour = 0; colour < 8; ++colour) {
    print_at(3, 1 + 2 * colour, colour, std::to_string(colour));
  }
  print_at(4, 1, 5, "○×X");  // characters that terminals often draw one cell wide
  show();

  EXPECT_EQ(screen_.row_text(1), "ﾗｲﾌﾞﾗﾘｨ");
  for (int column = 1; column <= 7; ++column) EXPECT_EQ(screen_.colour_at(1, column), 7);
  EXPECT_EQ(cells(2, 1, 13), "    コ|ー|ス|〜|A");
  for (int column = 5; column <= 12; ++column) EXPECT_EQ(screen_.colour_at(2, column), 6);
  EXPECT_EQ(screen_.colour_at(2, 13), 2);
  for (int colour = 0; colour < 8; ++colour) {
    int column = 1 + 2 * colour;
    EXPECT_EQ(screen_.cell_text(3, column), std::to_string(colour));
    EXPECT_EQ(screen_.colour_at(3, column), colour) << "column " << column;
    EXPECT_EQ(screen_.background_at(3, column), 0);
  }
  // However wide the emulator draws them, each two-byte character takes two columns.
  EXPECT_EQ(screen_.cell_text(4, 1), "○");
  EXPECT_EQ(screen_.cell_text(4, 3), "×");
  EXPECT_EQ(screen_.cell_text(4, 5), "X");
  EXPECT_EQ(screen_.colour_at(4, 5), 5);
  // The rest of the screen is blank on black.
  EXPECT_EQ(screen_.row_text(5), "");
  EXPECT_EQ(screen_.background_at(25, 80), 0);
  // Waiting for input: the cursor stands at the text cursor.
  EXPECT_EQ(screen_.cursor().row, 4);
  EXPECT_EQ(screen_.cursor().column, 6);
  EXPECT_TRUE(screen_.cursor().visible);
}

TEST_F(TerminalDisplayTest, ShowsThePixelsBehindBlankCellsAsBlocks) {
  fill_pixels(19 * 8, 9 * 16, 8, 16, 4);   // cell (10,20) all red
  fill_pixels(19 * 8, 10 * 16, 8, 8, 2);   // cell (11,20) upper half green
  fill_pixels(19 * 8, 11 * 16, 4, 16, 3);  // cell (12,20) left half cyan
  fill_pixels(20 * 8, 11 * 16, 4, 8, 6);   // cell (12,21) upper left quarter yellow
  fill_pixels(0, 0, 8, 16, 1);             // behind text: the text wins
  print_at(1, 1, 7, "T");
  // A preview strip: 25 pixels wide from x = 112, 50 pixel rows from y = 20, in yellow.
  fill_pixels(112, 20, 25, 50, 6);
  show();

  EXPECT_EQ(screen_.cell_text(10, 20), " ");
  EXPECT_EQ(screen_.background_at(10, 20), 4);
  EXPECT_EQ(screen_.cell_text(11, 20), "▀");
  EXPECT_EQ(screen_.colour_at(11, 20), 2);
  EXPECT_EQ(screen_.background_at(11, 20), 0);
  EXPECT_EQ(screen_.cell_text(12, 20), "▌");
  EXPECT_EQ(screen_.colour_at(12, 20), 3);
  EXPECT_EQ(screen_.cell_text(12, 21), "▘");
  EXPECT_EQ(screen_.colour_at(12, 21), 6);
  EXPECT_EQ(screen_.cell_text(1, 1), "T");
  EXPECT_EQ(screen_.background_at(1, 1), 0);
  // The strip covers columns 15 to 17 (pixels 112 to 135) of rows 2 to 5 (pixels 20 to 69):
  // rows 3 and 4 whole, three quarters of row 2 (pixel rows 20 to 31 of 16 to 31) and one or two
  // of row 5 (pixel rows 64 to 69 of 64 to 79), the yellow quarters where the yellow pixels are.
  for (int row = 2; row <= 5; ++row) {
    for (int column = 15; column <= 17; ++column) {
      auto quarters =
          test::quarter_colours(screen_.cell_text(row, column), screen_.colour_at(row, column),
                                screen_.background_at(row, column));
      ASSERT_TRUE(quarters.has_value()) << "row " << row << " column " << column << screen_.dump();
      int yellow = 0;
      for (int colour : *quarters) yellow += colour == 6;
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      if (row == 3 || row == 4) {
        EXPECT_EQ(yellow, 4) << where << screen_.dump();
      }
      if (row == 2) {
        EXPECT_EQ(yellow, 3) << where << screen_.dump();
        EXPECT_TRUE((*quarters)[2] == 6 && (*quarters)[3] == 6) << where;
      }
      if (row == 5) {
        EXPECT_TRUE(yellow == 1 || yellow == 2) << where << screen_.dump();
        EXPECT_TRUE((*quarters)[2] != 6 && (*quarters)[3] != 6) << where;
      }
    }
    EXPECT_EQ(screen_.background_at(row, 14), 0);
    EXPECT_EQ(screen_.background_at(row, 18), 0);
  }
}

TEST_F(TerminalDisplayTest, RewritesOnlyWhatChanged) {
  print_at(2, 5, 6, "コース");
  print_at(5, 1, 3, "unchanged line");
  show();
  std::string first = take_output();
  EXPECT_EQ(first, "");  // nothing new without a refresh

  // Half of a two-byte character overwritten by one-byte ones.
  print_at(2, 6, 4, "ab");
  show();
  EXPECT_EQ(cells(2, 5, 6), " ab ス|");  // the halves left over are blank
  EXPECT_EQ(screen_.colour_at(2, 6), 4);
  EXPECT_EQ(screen_.colour_at(2, 9), 6);
  EXPECT_EQ(screen_.row_text(5), "unchanged line");

  display_->refresh(text_, graphics_, true);
  std::string again = take_output();
  EXPECT_EQ(again.find("unchanged"), std::string::npos);
  EXPECT_EQ(again.find("ab"), std::string::npos);
}

// Each frame draws again only the rows whose text or pixels changed: after every kind of change
// the terminal must still show what the whole planes give.
TEST_F(TerminalDisplayTest, AfterEachChangeShowsTheWholePlanes) {
  auto expect_planes_shown = [&](const char* step) {
    show();
    ShownScreen wanted = render_screen(text_, graphics_);
    for (int row = 1; row <= kTextRows; ++row) {
      for (int column = 1; column <= kTextColumns; ++column) {
        const ShownCell& cell = wanted[row - 1][column - 1];
        ASSERT_EQ(screen_.cell_text(row, column), cell.glyph)
            << step << " " << row << "," << column;
        if (cell.part == ShownCell::Part::trail) continue;
        ASSERT_EQ(screen_.background_at(row, column), cell.background)
            << step << " " << row << "," << column;
        if (cell.glyph != " ") {
          ASSERT_EQ(screen_.colour_at(row, column), cell.foreground) << step;
        }
      }
    }
  };
  print_at(3, 1, 6, "COURSE NO 1");
  fill_pixels(112, 20, 25, 50, 6);
  expect_planes_shown("first frame");
  fill_pixels(112, 70, 25, 1, 4);  // one pixel row in band 4 (text row 5)
  expect_planes_shown("pixels of one band");
  print_at(5, 15, 2, "M");  // text over those pixels
  expect_planes_shown("text over pixels");
  print_at(5, 15, 7, " ");  // and gone again: the pixels show
  expect_planes_shown("text gone");
  fill_pixels(0, 399, 640, 1, 1);  // the last pixel row, behind row 25
  text_.locate(24, 1);
  text_.new_line();  // rows 1 to 24 scroll
  expect_planes_shown("scrolled");
  graphics_.clear();
  expect_planes_shown("pixels cleared");
  text_.clear();
  expect_planes_shown("text cleared");
}

TEST_F(TerminalDisplayTest, NeverSendsControlBytesOfTheText) {
  text_.put(std::string("A\x1b[2J\x07\x0d\x0a\x08Z", 10));
  show();
  EXPECT_EQ(screen_.row_text(1), "A\u241B[2J\u2407\u240D\u240A\u2408Z");
  std::string second = take_output();
  EXPECT_EQ(second, "");
}

TEST_F(TerminalDisplayTest, LeavesTheLastScreenWithTheCursorBelowIt) {
  print_at(22, 5, 7, sjis_to_utf8(sjis("    終了しました。")));
  display_->close(text_, graphics_);
  take_output();
  EXPECT_EQ(screen_.row_text(22), "        終了しました。");
  EXPECT_EQ(screen_.cursor().row, 23);
  EXPECT_EQ(screen_.cursor().column, 1);
  EXPECT_TRUE(screen_.cursor().visible);
  // Default colours again for the shell.
  screen_.feed("$ ");
  EXPECT_EQ(screen_.colour_at(23, 1), -1);
}

TEST_F(TerminalDisplayTest, DefersDrawingWhileWorking) {
  print_at(1, 1, 7, "first");
  show(false);
  EXPECT_EQ(screen_.row_text(1), "first");
  print_at(1, 1, 7, "second");
  display_->refresh(text_, graphics_, false);  // within ~30 ms of the last: may wait
  take_output();
  display_->refresh(text_, graphics_, true);
  take_output();
  EXPECT_EQ(screen_.row_text(1), "second");
}

}  // namespace
}  // namespace krsx
