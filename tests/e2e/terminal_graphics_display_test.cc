// Real pixels on terminals that can show them. A terminal played by this test on the far side of
// a pseudo-terminal answers the start-up probe as a kitty terminal, a sixel terminal, a plain one
// or not at all; the display's output is parsed back by a model of such a terminal, which must
// find the graphics plane at the right cells. Then the course maker itself runs with
// --graphics=kitty and --graphics=sixel, and its preview is found in its output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program/front_ends.h"
#include "terminal/graphics_probe.h"
#include "terminal/pixels/graphics_tiles.h"
#include "render/screen_renderer.h"
#include "terminal/pixels/sixel_graphics.h"
#include "console/sjis.h"
#include "terminal/terminal.h"
#include "image/png_file.h"
#include "testing/fixture_libraries.h"
#include "testing/process.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"
#include "testing/terminal_graphics_model.h"
#include "testing/case_names.h"

namespace krsx {
namespace {

using namespace std::chrono_literals;
using test::PixelTerminal;

// A terminal played by a thread on the master side of a pseudo-terminal of 80x25 cells: it keeps
// all that the program writes and, once it sees the DA1 request, sends `answer` (empty: it never
// answers anything), after `delay`.
class FakeTerminal {
 public:
  explicit FakeTerminal(std::string answer, std::chrono::milliseconds delay = 0ms)
      : answer_(std::move(answer)), delay_(delay) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    ::ioctl(slave_, TIOCSWINSZ, &size);
    thread_ = std::thread([this] { run(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    thread_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  // Everything written so far, once nothing more has come for a while.
  std::string output() {
    std::size_t size = 0;
    for (;;) {
      std::this_thread::sleep_for(100ms);
      std::lock_guard lock(mutex_);
      if (output_.size() == size) return output_;
      size = output_.size();
    }
  }

 private:
  void run() {
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(chunk, static_cast<std::size_t>(n));
      if (!answered_ && !answer_.empty() && output_.find("\x1b[c") != std::string::npos) {
        answered_ = true;
        std::this_thread::sleep_for(delay_);
        [[maybe_unused]] ssize_t written = ::write(master_, answer_.data(), answer_.size());
      }
    }
  }

  std::string answer_;
  std::chrono::milliseconds delay_;
  int master_ = -1;
  int slave_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string output_;
  bool answered_ = false;
};

// A preview strip over which some text lies, a prompt away from the graphics, and a patch of
// pixels that reaches into the bottom row.
void draw_screen(TextPlane& text, GraphicsPlane& graphics) {
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 25; ++x) graphics.plot(112 + x, 20 + y, 1 + (x / 3 + y / 7) % 7);
  for (int y = 330; y < 400; ++y)
    for (int x = 296; x < 312; ++x) graphics.plot(x, y, 4);
  text.locate(3, 15);
  text.set_colour(6);
  text.put(sjis("道"));
  text.locate(14, 1);
  text.set_colour(3);
  text.put("SELECT ? ");
}

// The graphics plane as kitty images show it: the cells that hold text are left out.
Image without_text_cells(const GraphicsPlane& graphics, const TextPlane& text) {
  Image out = graphics_image(graphics);
  for (int row = 1; row <= kTextRows; ++row)
    for (int column = 1; column <= kTextColumns; ++column) {
      const Cell& cell = text.at(row, column);
      if (cell.kind == CellKind::single && cell.byte == ' ') continue;
      for (int y = (row - 1) * 16; y < row * 16; ++y)
        for (int x = (column - 1) * 8; x < column * 8; ++x) out.set(x, y, Rgb{});
    }
  return out;
}

bool has_quadrants(std::string_view output) {
  for (const char* block : {"\u2580", "\u2584", "\u2588", "\u258C", "\u2590", "\u2596", "\u2597",
                            "\u2598", "\u259D", "\u259B", "\u259C", "\u2599", "\u259F"})
    if (output.find(block) != std::string_view::npos) return true;
  return false;
}

// Sixel images of each tile of rows 1 to 24 that holds graphics, painted at their own cells and
// scaled by nearest neighbour within the tile, must show the composed screen there; everything
// else of the canvas stays unpainted (black).
int wrong_sixel_pixels(const Image& canvas, const Image& screen, const GraphicsPlane& graphics,
                       CellSize cell) {
  int wrong = 0;
  Image plane = graphics_image(graphics);
  std::vector<bool> covered(kTilesAcross * kTilesDown);
  for (int tile = 0; tile < kTilesAcross * kTilesDown; ++tile)
    covered[tile] = !all_black(crop_cells(plane, sixel_cells(tile)));
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      int cell_row = y / cell.height + 1, cell_column = x / cell.width + 1;
      int tile = ((cell_row - 1) / kTileRows) * kTilesAcross + (cell_column - 1) / kTileColumns;
      CellRect rect = sixel_cells(tile);
      bool in_image = cell_row <= kSixelRows && covered[tile];
      Rgb want{};
      if (in_image) {
        int tx = x - (rect.column - 1) * cell.width, ty = y - (rect.row - 1) * cell.height;
        want = screen.at((rect.column - 1) * kCellWidth + tx * kCellWidth / cell.width,
                         (rect.row - 1) * kCellHeight + ty * kCellHeight / cell.height);
      }
      wrong += !(canvas.at(x, y) == want);
    }
  }
  return wrong;
}

// The probe's time-out where a test has the terminal keep silent or answer late: short, so that
// the test does not wait out the programs' own time-out.
constexpr int kShortProbeTimeoutMs = 200;

struct ProbeCase {
  const char* name;
  std::string answer;  // what the terminal sends once it sees DA1, after the keys typed
  GraphicsChoice expected;
  CellSize cell;
};

TEST(TerminalGraphicsDisplayTest, TheProbeChoosesThePixelsAndTheKeysTypedMeanwhileStay) {
  const std::string keys = "k\x1b[B";
  const ProbeCase cases[] = {
      {"kitty", keys + "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;22c", GraphicsChoice::kitty, {}},
      {"sixel at 10x20",
       keys + "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[6;20;10t\x1b[?63;1;4;22c",
       GraphicsChoice::sixel,
       {10, 20}},
      {"sixel at 7x15", keys + "\x1b[6;15;7t\x1b[?62;4c", GraphicsChoice::sixel, {7, 15}},
      {"plain", keys + "\x1b[?1;2c", GraphicsChoice::blocks, {}},
      {"sixel without a cell size", keys + "\x1b[?62;4c", GraphicsChoice::blocks, {}},
      {"silent", "", GraphicsChoice::blocks, {}},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.answer);
    TextPlane text;
    GraphicsPlane graphics;
    draw_screen(text, graphics);
    std::string output;
    {
      // A terminal that answers ends the probe at once; a silent one waits out the time-out.
      // Without captions, which would take row 25 from the planes.
      FrontEnd front_end = make_front_end(
          terminal.slave(), terminal.slave(), GraphicsChoice::automatic, CaptionChoice::off,
          c.answer.empty() ? kShortProbeTimeoutMs : kProbeTimeoutMs);
      front_end.display->refresh(text, graphics, true);
      if (!c.answer.empty()) {
        Key typed = front_end.keyboard->read_key(false);
        EXPECT_EQ(typed.kind, Key::Kind::character);
        EXPECT_EQ(typed.bytes, "k");
        EXPECT_EQ(front_end.keyboard->read_key(false).kind, Key::Kind::down_arrow);
      }
      EXPECT_EQ(front_end.keyboard->read_key(false).kind, Key::Kind::none);
      output = terminal.output();  // before the close, which scrolls for the shell's prompt
      front_end.display->close(text, graphics);
    }
    ASSERT_EQ(output.rfind(graphics_probe_query(), 0), 0u) << "the probe comes first";
    std::string after_probe = output.substr(graphics_probe_query().size());

    PixelTerminal pixels(c.cell);
    pixels.feed(after_probe);
    EXPECT_EQ(pixels.problems, std::vector<std::string>{});
    bool kitty = !pixels.placements.empty(), sixel = !pixels.sixel_origins.empty();
    EXPECT_EQ(kitty, c.expected == GraphicsChoice::kitty);
    EXPECT_EQ(sixel, c.expected == GraphicsChoice::sixel);
    if (c.expected == GraphicsChoice::kitty) {
      Image canvas = pixels.kitty_canvas();
      // The images lie over the cells they cover, so the cells that hold text are left out.
      EXPECT_TRUE(canvas.bytes() == without_text_cells(graphics, text).bytes())
          << "the kitty images do not show the graphics plane at its cells without text";
      for (const auto& [id, placed] : pixels.placements) EXPECT_EQ(placed.z, 0) << id;
      EXPECT_FALSE(has_quadrants(after_probe));
    }
    if (c.expected == GraphicsChoice::sixel) {
      using Origin = std::pair<int, int>;
      // One image for each cell row of a tile's cells with pixels: the text around them stays
      // the terminal's.
      EXPECT_EQ(pixels.sixel_origins, (std::vector<Origin>{{2, 15},
                                                           {3, 15},
                                                           {4, 15},
                                                           {5, 15},
                                                           {2, 17},
                                                           {3, 17},
                                                           {4, 17},
                                                           {5, 17},
                                                           {21, 38},
                                                           {22, 38},
                                                           {23, 38},
                                                           {24, 38}}));
      Image screen = ScreenRenderer().render(text, graphics);
      EXPECT_EQ(wrong_sixel_pixels(pixels.sixel_canvas(), screen, graphics, c.cell), 0);
      // The images come after the text they cover; the bottom row, which no image covers,
      // keeps the blocks.
      EXPECT_LT(after_probe.find("\xE9\x81\x93"), after_probe.find("\x1bP")) << "道";
      if (test::EmulatedScreen::available()) {
        test::EmulatedScreen shown;
        shown.feed(after_probe);
        EXPECT_EQ(shown.row_text(14), "SELECT ?");
        EXPECT_EQ(shown.colour_at(14, 1), 3);
        EXPECT_EQ(shown.background_at(25, 38), 4);
        EXPECT_EQ(shown.background_at(24, 38), 0);  // a blank, no block: the image covers it
      }
    }
    if (c.expected == GraphicsChoice::blocks) {
      EXPECT_TRUE(has_quadrants(after_probe));
    }
  }
  Terminal::instance().restore();
}

// A terminal that answers after the time-out: blocks, and its late replies are no keys.
TEST(TerminalGraphicsDisplayTest, LateRepliesAreSwallowedByTheKeyboard) {
  FakeTerminal terminal(
      "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;4c"
      "z",
      3 * kShortProbeTimeoutMs * 1ms);
  TextPlane text;
  GraphicsPlane graphics;
  draw_screen(text, graphics);
  FrontEnd front_end = make_front_end(terminal.slave(), terminal.slave(), GraphicsChoice::automatic,
                                      CaptionChoice::automatic, kShortProbeTimeoutMs);
  front_end.display->refresh(text, graphics, true);
  Key key = front_end.keyboard->read_key(true);
  EXPECT_EQ(key.kind, Key::Kind::character);
  EXPECT_EQ(key.bytes, "z");
  front_end.display->close(text, graphics);
  std::string output = terminal.output();
  EXPECT_TRUE(has_quadrants(output));
  EXPECT_EQ(output.find("\x1b_Ga=T"), std::string::npos);
  Terminal::instance().restore();
}

TEST(TerminalGraphicsDisplayTest, KittyRedrawsOnlyWhatChangedAndDeletesWhatWentBlack) {
  FakeTerminal terminal("\x1b_Gi=31;OK\x1b\\\x1b[?62c");
  TextPlane text;
  GraphicsPlane graphics;
  draw_screen(text, graphics);
  FrontEnd front_end = make_front_end(terminal.slave(), terminal.slave());
  front_end.display->refresh(text, graphics, true);
  std::size_t first = terminal.output().size();
  PixelTerminal pixels;
  pixels.feed(terminal.output());
  // An image for each cell row of each tile's cells with pixels: the strip's four rows in two
  // tiles (but for the cells of 道 in the first tile's row 3, which hold text), the patch's five
  // rows in one.
  ASSERT_EQ(pixels.placements.size(), 12u);

  // New pixels in one tile of the strip: only that tile's images again.
  for (int y = 20; y < 30; ++y) graphics.plot(120, y, 7);
  front_end.display->refresh(text, graphics, true);
  std::string second = terminal.output().substr(first);
  PixelTerminal again;
  again.feed(second);
  EXPECT_EQ(again.placements.size(), 3u);
  for (const auto& [id, placed] : again.placements) EXPECT_EQ(placed.column, 15) << id;
  pixels.feed(second);

  // The patch goes: its image is deleted, nothing drawn instead.
  for (int y = 330; y < 400; ++y)
    for (int x = 296; x < 312; ++x) graphics.plot(x, y, 0);
  std::size_t before_third = terminal.output().size();
  front_end.display->refresh(text, graphics, true);
  std::string third = terminal.output().substr(before_third);
  EXPECT_EQ(third.find("a=T"), std::string::npos);
  pixels.feed(third);
  EXPECT_EQ(pixels.placements.size(), 7u);
  EXPECT_TRUE(pixels.kitty_canvas().bytes() == without_text_cells(graphics, text).bytes());
  front_end.display->close(text, graphics);
  Terminal::instance().restore();
}

// The course maker with forced pixels in a pseudo-terminal (libvterm), up to the reversed form
// of the first candidate: the preview is found in its output at its cells.
class CourseMakerPixelsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { test::write_fixture_libraries(dir_.path()); }
  // Runs up to the second candidate's prompt; the output of each candidate in `shown`.
  std::vector<std::string> run_to_second_candidate(test::PtyScreen& screen) {
    std::vector<std::string> shown;
    EXPECT_TRUE(test::course_maker_at_first_candidate(screen));
    screen.settle();
    std::size_t at = screen.output().size();
    shown.push_back(screen.output());
    screen.type_line("N");
    EXPECT_TRUE(screen.wait_for_text("REVERSE")) << screen.dump();
    screen.settle();
    shown.push_back(screen.output().substr(at));
    return shown;
  }
  test::TempDir dir_;
};

TEST_P(CourseMakerPixelsTest, ThePreviewIsSentAsPixelsAtItsCells) {
  std::string kind = GetParam();
  test::PtyScreen screen(dir_.path(), KRSXMAK_PATH, {"--graphics=" + kind});
  std::vector<std::string> shown = run_to_second_candidate(screen);
  ASSERT_EQ(shown.size(), 2u);
  RecordProperty("bytes_first_candidate", static_cast<int>(shown[0].size()));
  RecordProperty("bytes_reversed_candidate", static_cast<int>(shown[1].size()));
  GraphicsPlane plane = test::fixture_preview(1, 0, true);
  PixelTerminal pixels;  // libvterm tells no cell size: 8x16
  pixels.feed(screen.output());
  EXPECT_EQ(pixels.problems, std::vector<std::string>{});
  if (kind == "kitty") {
    EXPECT_TRUE(pixels.kitty_canvas().bytes() == graphics_image(plane).bytes());
    // The second candidate replaces the images of the strip's two tiles, a cell row at a time,
    // nothing else.
    PixelTerminal second;
    second.feed(shown[1]);
    EXPECT_EQ(second.placements.size(), 8u);
  } else {
    for (int y = 20; y < 70; ++y)
      for (int x = 112; x < 137; ++x)
        ASSERT_TRUE(pixels.sixel_canvas().at(x, y) == palette_colour(plane.at(x, y)))
            << x << "," << y;
    // libvterm drops the images; the text beside them is as the blocks display shows it.
    EXPECT_EQ(screen.row_text(14), "SELECT ?");
    EXPECT_EQ(screen.row_text(6), " REVERSE");
    EXPECT_EQ(screen.row_text(9), "NEXT = N or↓");
    for (int row = 2; row <= 5; ++row)
      for (int column = 15; column <= 18; ++column)
        EXPECT_EQ(screen.screen().cell_text(row, column), " ") << row << "," << column;
  }
  screen.type_line("q");
  ASSERT_TRUE(screen.wait_for_prompt(" OK (Y/N)? ")) << screen.dump();
  screen.type_line("y");
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
  EXPECT_TRUE(screen.line_mode());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CourseMakerPixelsTest, ::testing::Values("kitty", "sixel"),
                         test::named_by([](const auto& kind) { return kind; }));

}  // namespace
}  // namespace krsx
