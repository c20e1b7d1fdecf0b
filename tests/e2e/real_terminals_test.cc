// The course maker in real terminal emulators on a private X server: the answers typed as X key
// events, the screen read back from a screenshot of the terminal's window and compared with what
// the window renderer draws for the same screen.
//   - xterm as a VT340 (sixel): the automatic choice is sixel, the preview's pixels are exact,
//     and the text beside them is the terminal's own, in its font;
//   - plain xterm (no sixel): the automatic choice is block characters, whose colours keep the
//     preview's proportions, and Tab shows the candidate magnified, exact;
//   - mlterm (sixel) and kitty (its own protocol): the automatic choice and the preview's colours.
// A terminal that is not installed makes its case skip, with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "image/png_file.h"
#include "render/bitmap_font.h"
#include "render/screen_renderer.h"
#include "testing/block_shares.h"
#include "testing/case_names.h"
#include "testing/demo_libraries.h"
#include "testing/process.h"
#include "testing/x_terminal.h"

namespace krsx::test {
namespace {

// xterm's default colours 0 to 7 in its own order (ANSI: red is 1, blue 4), by the machine's
// colour numbers (1 blue, 4 red).
const Rgb kXtermColours[8] = {{0, 0, 0},   {0, 0, 238},   {0, 205, 0},   {0, 205, 205},
                              {205, 0, 0}, {205, 0, 205}, {205, 205, 0}, {229, 229, 229}};

int nearest_colour(Rgb rgb, const Rgb (&palette)[8]) {
  int best = 0;
  long best_distance = -1;
  for (int colour = 0; colour < 8; ++colour) {
    long dr = rgb.red - palette[colour].red, dg = rgb.green - palette[colour].green,
         db = rgb.blue - palette[colour].blue;
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = colour;
      best_distance = distance;
    }
  }
  return best;
}

struct Cells {
  int width = 0, height = 0;
};

// The window shows 80x25 cells from its top left corner (no border).
::testing::AssertionResult cell_size_of(const Image& shot, Cells& cells) {
  if (shot.width() < 80 || shot.height() < 25)
    return ::testing::AssertionFailure() << "no screenshot";
  cells = {shot.width() / 80, shot.height() / 25};
  return ::testing::AssertionSuccess();
}

// The colour at a point of a cell, given in fractions of its width and height.
Rgb sample(const Image& shot, Cells cells, int row, int column, double fx, double fy) {
  return shot.at((column - 1) * cells.width + static_cast<int>(fx * cells.width),
                 (row - 1) * cells.height + static_cast<int>(fy * cells.height));
}

// The screenshot shows the first candidate: most of the cells it covers are not black.
bool shows_first_candidate(const Image& shot) {
  if (shot.width() < 80 || shot.height() < 25) return false;
  Cells cells{shot.width() / 80, shot.height() / 25};
  int coloured = 0, total = 0;
  for (int y = 24; y < 60; y += 8)
    for (int x = 114; x < 135; x += 4) {
      ++total;
      Rgb rgb = shot.at(x * cells.width / kCellWidth, y * cells.height / kCellHeight);
      coloured += !(rgb == Rgb{});
    }
  return coloured * 10 >= total * 9;
}

// The magnified piece over the screen: its first cells, at the top left, are not black.
bool shows_magnified_piece(const Image& shot) {
  if (shot.width() < 80 || shot.height() < 25) return false;
  Cells cells{shot.width() / 80, shot.height() / 25};
  int coloured = 0;
  for (int column = 1; column <= 25; ++column)
    coloured += !(sample(shot, cells, 10, column, 0.5, 0.5) == Rgb{});
  return coloured >= 20;
}

::testing::AssertionResult start_demo(XTerminal& terminal) {
  if (!terminal.started())
    return ::testing::AssertionFailure() << "no window: " << terminal.problems();
  if (!terminal.wait_for_prompt("(8〜80)? "))
    return ::testing::AssertionFailure() << "no count prompt\n" << terminal.model().dump();
  terminal.type_line("16");
  if (!terminal.wait_for_prompt("QUIT= Q? "))
    return ::testing::AssertionFailure() << "no YES/NO/QUIT prompt\n" << terminal.model().dump();
  terminal.type_line("Y");
  if (!terminal.wait_for_prompt("SELECT ? "))
    return ::testing::AssertionFailure() << "no SELECT prompt\n" << terminal.model().dump();
  return ::testing::AssertionSuccess();
}

// Pixels of the cells that hold the preview, against the graphics plane scaled by nearest
// neighbour to the terminal's cells, one image per run of cells in a cell row (as the sixel
// images are made). Returns the number of pixels that differ.
long wrong_preview_pixels(const Image& shot, Cells cells, const GraphicsPlane& plane) {
  long wrong = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool any = false;
      for (int y = (row - 1) * kCellHeight; y < row * kCellHeight && !any; ++y)
        for (int x = (column - 1) * kCellWidth; x < column * kCellWidth && !any; ++x)
          any = plane.at(x, y) != 0;
      if (!any) continue;
      for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < cells.width; ++x) {
          int source = plane.at((column - 1) * kCellWidth + x * kCellWidth / cells.width,
                                (row - 1) * kCellHeight + y * kCellHeight / cells.height);
          Rgb want = palette_colour(source);
          Rgb got = shot.at((column - 1) * cells.width + x, (row - 1) * cells.height + y);
          wrong += !(want == got);
        }
    }
  }
  return wrong;
}

// The shares of the quarters that the screenshot shows in the cells the model says are blank
// or blocks, each quarter read at its centre.
// The cell of the cursor is left out: the terminal draws the cursor there.
ColourShares screenshot_quarter_shares(const Image& shot, Cells cells,
                                       const EmulatedScreen& model) {
  ColourShares shares;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (!quarter_colours(model.cell_text(row, column), 0, 0)) continue;
      if (row == model.cursor().row && column == model.cursor().column) continue;
      for (int q = 0; q < 4; ++q)
        ++shares.count[nearest_colour(
            sample(shot, cells, row, column, q % 2 ? 0.75 : 0.25, q / 2 ? 0.75 : 0.25),
            kXtermColours)];
    }
  return shares;
}

// KRSX_REAL_TERMINAL_SHOTS=<folder> keeps the screenshots there as PNG files, named for the case.
void keep(const Image& shot, const std::string& name) {
  const char* folder = std::getenv("KRSX_REAL_TERMINAL_SHOTS");
  if (folder == nullptr || shot.width() == 0) return;
  auto written = write_png((std::filesystem::path(folder) / (name + ".png")).string(), shot);
  EXPECT_TRUE(written) << name;
}

class RealTerminals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = missing_program({"Xvfb", "xdotool", "import", "script"});
        !missing.empty())
      GTEST_SKIP() << missing
                   << " is not installed (Debian: xvfb, xdotool, imagemagick, util-linux)";
    server_ = std::make_unique<XServer>();
    if (!server_->reason().empty()) GTEST_SKIP() << server_->reason();
    ASSERT_TRUE(write_demo_libraries(dir_.path(), KRSXLIB_PATH));
    piece_ = first_piece_preview(read_file(dir_ / "KRSXLIB.M01"));
  }
  std::unique_ptr<XTerminal> start(const XTerminal::Kind& kind) {
    return std::make_unique<XTerminal>(*server_, kind, dir_.path(),
                                       std::vector<std::string>{KRSXMAK_PATH});
  }

  TempDir dir_;
  std::unique_ptr<XServer> server_;
  GraphicsPlane piece_;
};

TEST_F(RealTerminals, XtermAsVt340ShowsTheExactPreviewInSixelAndItsOwnTextBeside) {
  if (!missing_program({"xterm"}).empty()) GTEST_SKIP() << "xterm is not installed";
  auto xterm = start(XTerminal::xterm({"-ti", "vt340"}));
  ASSERT_TRUE(start_demo(*xterm));
  Image shot = xterm->settled_screenshot(shows_first_candidate);
  keep(shot, "xterm-vt340");
  EXPECT_NE(xterm->output().find("\x1bP0;1;0q"), std::string::npos) << "sixel was not chosen";
  Cells cells;
  ASSERT_TRUE(cell_size_of(shot, cells));
  EXPECT_EQ(wrong_preview_pixels(shot, cells, piece_), 0);

  // "COURSE NO 1" on row 3 and "M_LIB M01-0" on row 5 stand in cells without pixels, in the
  // same tile as the preview: the terminal draws them in its own font, not the bitmap font that
  // the images carry.
  if (BitmapFont::standard().size() == 0) return;
  TextPlane text;
  text.set_colour(7);
  text.locate(3, 2);
  text.put("COURSE NO 1 ");
  Image bitmap = ScreenRenderer().render(text, GraphicsPlane());
  long same = 0, text_pixels = 0;
  for (int column = 9; column <= 13; ++column)
    for (int y = 0; y < cells.height; ++y)
      for (int x = 0; x < cells.width; ++x) {
        Rgb drawn = bitmap.at((column - 1) * kCellWidth + x * kCellWidth / cells.width,
                              2 * kCellHeight + y * kCellHeight / cells.height);
        Rgb got = shot.at((column - 1) * cells.width + x, 2 * cells.height + y);
        if (drawn == Rgb{} && got == Rgb{}) continue;
        ++text_pixels;
        same += drawn == got;
      }
  EXPECT_LT(same * 2, text_pixels) << "the text beside the preview is drawn in the bitmap font";
}

TEST_F(RealTerminals, PlainXtermShowsHonestBlocksAndTheExactMagnifiedPiece) {
  if (!missing_program({"xterm"}).empty()) GTEST_SKIP() << "xterm is not installed";
  auto xterm = start(XTerminal::xterm());
  ASSERT_TRUE(start_demo(*xterm));
  Image shot = xterm->settled_screenshot(shows_first_candidate);
  keep(shot, "xterm-blocks");
  EXPECT_EQ(xterm->output().find("\x1bP"), std::string::npos) << "sixel without sixel";
  Cells cells;
  ASSERT_TRUE(cell_size_of(shot, cells));

  ColourShares shown = screenshot_quarter_shares(shot, cells, xterm->model());
  ColourShares real = pixel_shares(piece_, [&](int row, int column) {
    const EmulatedScreen& model = xterm->model();
    return quarter_colours(model.cell_text(row, column), 0, 0).has_value() &&
           !(row == model.cursor().row && column == model.cursor().column);
  });
  std::cout << "xterm blocks: quarters " << shown.describe() << "; pixels " << real.describe()
            << "\n";
  EXPECT_GT(real.non_black(), 0);
  EXPECT_LE(widest_gap(shown, real), 10.0) << shown.describe() << " against " << real.describe();

  // Tab: the piece over the screen, its 25 cell rows from the top, the caption beside them.
  xterm->key("Tab");
  ASSERT_TRUE(xterm->wait_for_text("The piece magnified")) << xterm->model().dump();
  Image view = xterm->settled_screenshot(shows_magnified_piece);
  keep(view, "xterm-magnified");
  long wrong = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 25; ++c) {
      int row = 1 + r, column = 1 + c;
      int upper = nearest_colour(sample(view, cells, row, column, 0.5, 0.25), kXtermColours);
      int lower = nearest_colour(sample(view, cells, row, column, 0.5, 0.75), kXtermColours);
      wrong += upper != piece_.at(112 + c, 20 + 2 * r);
      wrong += lower != piece_.at(112 + c, 21 + 2 * r);
    }
  EXPECT_EQ(wrong, 0);
  // The next key takes it away; the prompt still waits for an answer.
  xterm->type("x");
  ASSERT_TRUE(xterm->wait_for_prompt("SELECT ? ")) << xterm->model().dump();
  EXPECT_FALSE(xterm->model().contains("The piece magnified"));
}

// The course maker in kitty up to the first candidate, then `nexts` times N, a screenshot at each
// candidate; empty when the terminal did not come up.
std::vector<Image> kitty_candidates(const XServer& server, const std::string& graphics, int nexts,
                                    std::string& problems) {
  TempDir dir;
  if (!write_demo_libraries(dir.path(), KRSXLIB_PATH)) return {};
  XTerminal kitty(server, XTerminal::kitty(), dir.path(),
                  {KRSXMAK_PATH, "--graphics=" + graphics, "--captions=off"});
  std::vector<Image> shots;
  ::testing::AssertionResult started = start_demo(kitty);
  if (!started) {
    problems = started.message();
    return {};
  }
  for (int candidate = 0; candidate <= nexts; ++candidate) {
    if (candidate > 0) {
      const std::string before = kitty.model().row_text(5) + kitty.model().row_text(6);
      kitty.type_line("N");
      // The next candidate's label, or its mark, differs from the one before.
      const bool next = kitty.wait_until(
          [&] {
            return kitty.model().row_text(5) + kitty.model().row_text(6) != before &&
                   kitty.model().text_before_cursor().ends_with("SELECT ? ");
          },
          std::chrono::seconds(60));
      if (!next) {
        problems = "no next candidate\n" + kitty.model().dump();
        return {};
      }
    }
    // Blocks are not the preview's colours at every place: a settled screenshot is enough.
    shots.push_back(graphics == "kitty" ? kitty.settled_screenshot(shows_first_candidate)
                                        : kitty.settled_screenshot());
    keep(shots.back(), "kitty-" + graphics + "-" + std::to_string(candidate));
  }
  return shots;
}

// The text cells of two screenshots of the same screen: the cells that hold text in both
// (judged by their pixels: a blank cell is all black in each), compared pixel for pixel; the
// number of cells that differ.
int differing_text_cells(const Image& a, const Image& b, const GraphicsPlane& plane,
                         std::string& where) {
  Cells cells{a.width() / 80, a.height() / 25};
  int differing = 0;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      // Cells of the preview show pixels or blocks: not text.
      bool pixels = false;
      for (int y = (row - 1) * kCellHeight; y < row * kCellHeight && !pixels; ++y)
        for (int x = (column - 1) * kCellWidth; x < column * kCellWidth && !pixels; ++x)
          pixels = plane.at(x, y) != 0;
      if (pixels) continue;
      bool same = true;
      for (int y = 0; y < cells.height && same; ++y)
        for (int x = 0; x < cells.width && same; ++x)
          same = a.at((column - 1) * cells.width + x, (row - 1) * cells.height + y) ==
                 b.at((column - 1) * cells.width + x, (row - 1) * cells.height + y);
      if (!same) {
        ++differing;
        if (where.size() < 200) where += " " + std::to_string(row) + ":" + std::to_string(column);
      }
    }
  return differing;
}

// kitty once kept the old text under rewritten cells while images stood anywhere on the screen
// ("KRSXLIB.HED" under "M_LIB M01-0", a "REVERSE" that stayed): after each change the text
// cells of its screenshot are those of the same screen drawn with block characters.
TEST_F(RealTerminals, KittyShowsNoStaleTextBesideItsImages) {
  if (!missing_program({"kitty"}).empty()) GTEST_SKIP() << "kitty is not installed";
  constexpr int kNexts = 4;
  std::string problems;
  std::vector<Image> pixels = kitty_candidates(*server_, "kitty", kNexts, problems);
  ASSERT_EQ(pixels.size(), kNexts + 1u) << problems;
  std::vector<Image> blocks = kitty_candidates(*server_, "blocks", kNexts, problems);
  ASSERT_EQ(blocks.size(), kNexts + 1u) << problems;
  for (int candidate = 0; candidate <= kNexts; ++candidate) {
    ASSERT_EQ(pixels[candidate].width(), blocks[candidate].width());
    ASSERT_EQ(pixels[candidate].height(), blocks[candidate].height());
    // The previews' cells differ (pixels against blocks); every other cell must not. The
    // previews stand in the graphics plane's place of every candidate shown so far, at most
    // columns 15 to 80 of rows 2 to 24.
    GraphicsPlane previews;
    for (int y = 16; y < 24 * kCellHeight; ++y)
      for (int x = 14 * kCellWidth; x < kPixelWidth; ++x) previews.plot(x, y, 1);
    std::string where;
    EXPECT_EQ(differing_text_cells(pixels[candidate], blocks[candidate], previews, where), 0)
        << "candidate " << candidate << ", cells" << where;
  }
}

struct XtermSizeCase {
  const char* name;
  const char* geometry;
  const char* row_25;  // the caption row as the program wrote it ("" for none)
};

class RealXtermSizes : public RealTerminals, public ::testing::WithParamInterface<XtermSizeCase> {};

// xterm as it comes, at its default 80x24 and larger: the screen, and the caption row where there
// is one.
TEST_P(RealXtermSizes, ShowTheScreenAndTheCaptionRow) {
  const XtermSizeCase& c = GetParam();
  if (!missing_program({"xterm"}).empty()) GTEST_SKIP() << "xterm is not installed";
  auto xterm = start(XTerminal::xterm({"-geometry", c.geometry}));
  ASSERT_TRUE(start_demo(*xterm));
  keep(xterm->settled_screenshot(), std::string("xterm-") + c.geometry);
  const EmulatedScreen& shown = xterm->model();
  EXPECT_EQ(xterm->output().find("enlarge"), std::string::npos) << shown.dump();
  // (The model is 80 columns wide: a magnified view beside the screen lands in its column 80.)
  EXPECT_TRUE(shown.row_text(14).starts_with("SELECT ?")) << shown.dump();
  // The model of what was sent has the 25 rows of the old screen: at 80x24 nothing reaches its
  // row 25, and on larger terminals the caption row is sent whole.
  if (std::string(c.row_25).empty()) {
    EXPECT_EQ(shown.row_text(25), "") << shown.dump();
  } else {
    EXPECT_NE(xterm->output().find(c.row_25), std::string::npos) << shown.dump();
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, RealXtermSizes,
    ::testing::Values(
        XtermSizeCase{"At80x24", "80x24", ""},
        XtermSizeCase{"At80x25", "80x25", "Y take | N/Down next | a number: that library | A auto | Q quit | Tab magnify"},
        XtermSizeCase{"At200x60", "200x60", "Y take | N/Down next | a number: that library | A auto | Q quit"}),
    CaseName());
// clang-format on

struct PixelTerminalCase {
  const char* name;
  XTerminal::Kind (*kind)();
  const char* protocol;  // what the output must hold: the sixel or the kitty start
  // Every pixel of the preview, read at its centre, in its colour; else the colours' shares of
  // the preview's place within 10 points (mlterm places its images a pixel or so off the cells).
  bool exact;
};

class RealPixelTerminals : public RealTerminals,
                           public ::testing::WithParamInterface<PixelTerminalCase> {};

// Both scale or place the images their own way, so their preview is compared colour by colour
// at the centre of each of its pixels.
TEST_P(RealPixelTerminals, ChooseTheirPixelsAndShowThePreviewsColours) {
  const PixelTerminalCase& c = GetParam();
  XTerminal::Kind kind = c.kind();
  if (!missing_program({kind.program}).empty()) GTEST_SKIP() << kind.program << " is not installed";
  auto terminal = start(kind);
  ASSERT_TRUE(start_demo(*terminal));
  Image shot = terminal->settled_screenshot(shows_first_candidate);
  keep(shot, c.name);
  EXPECT_NE(terminal->output().find(c.protocol), std::string::npos) << c.name << " not chosen";
  Cells cells;
  ASSERT_TRUE(cell_size_of(shot, cells));
  long wrong = 0, pixels = 0;
  ColourShares shown, real;
  for (int y = 20; y < 70; ++y)
    for (int x = 112; x < 137; ++x) {
      double px = (x + 0.5) / kCellWidth, py = (y + 0.5) / kCellHeight;
      Rgb got = shot.at(static_cast<int>(px * cells.width), static_cast<int>(py * cells.height));
      ++pixels;
      wrong += !(got == palette_colour(piece_.at(x, y)));
      ++real.count[piece_.at(x, y)];
      for (int colour = 0; colour < 8; ++colour)
        if (got == palette_colour(colour)) ++shown.count[colour];
    }
  std::cout << c.name << ": " << wrong << " of " << pixels << " preview pixels in another colour; "
            << shown.describe() << " against " << real.describe() << "\n";
  if (c.exact) {
    EXPECT_EQ(wrong, 0) << "of " << pixels;
  }
  EXPECT_GT(shown.non_black(), real.non_black() * 9 / 10);
  EXPECT_LE(widest_gap(shown, real), 10.0) << shown.describe() << " against " << real.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealPixelTerminals,
    ::testing::Values(PixelTerminalCase{"mlterm", &XTerminal::mlterm, "\x1bP0;1;0q", false},
                      PixelTerminalCase{"kitty", &XTerminal::kitty, "\x1b_Ga=T", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krsx::test
