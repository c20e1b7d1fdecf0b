// The course maker inside tmux, as a new user tries it: tmux's own terminal in between, at 80x25
// and at 200x60, the keys sent with send-keys and the screen read back with capture-pane (its
// cells and colours, fed to a terminal model). At 200x60 the candidate stands magnified beside the
// screen; at 80x25 Tab shows it over the screen. The graphics probe leaves tmux's pane title alone.
// Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/block_shares.h"
#include "testing/case_names.h"
#include "testing/demo_libraries.h"
#include "testing/process.h"
#include "testing/pty_screen.h"
#include "testing/x_terminal.h"

namespace krsx::test {
namespace {

using namespace std::chrono_literals;

// A tmux server of its own (its socket named for this process and test), one session running
// the course maker in a folder.
class Tmux {
 public:
  Tmux(const std::filesystem::path& folder, int columns, int rows,
       const std::vector<std::string>& options = {})
      : rows_(rows), columns_(columns) {
    static int sessions = 0;
    socket_ = "krsx-test-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    std::vector<std::string> start{"new-session",
                                   "-d",
                                   "-x",
                                   std::to_string(columns),
                                   "-y",
                                   std::to_string(rows),
                                   "-c",
                                   folder.string(),
                                   std::string(KRSXMAK_PATH)};
    start.insert(start.end(), options.begin(), options.end());
    run(start);
    // No status line: the pane is the whole window.
    run({"set-option", "-g", "status", "off"});
  }
  ~Tmux() { run({"kill-server"}); }

  std::string run(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return run_in(std::filesystem::current_path(), "/usr/bin/env", "",
                  [&] {
                    std::vector<std::string> argv{"tmux"};
                    argv.insert(argv.end(), all.begin(), all.end());
                    return argv;
                  }())
        .out;
  }
  void keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    run(args);
  }
  // The pane as a terminal shows it.
  const EmulatedScreen& screen() {
    model_ = std::make_unique<EmulatedScreen>(rows_, columns_);
    std::string lines = run({"capture-pane", "-p", "-e", "-N", "-t", "0"});
    // Lines joined, the last one without its line end, which would scroll the screen. The
    // colours carry on from line to line, as capture-pane writes them.
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    std::string bytes = "\x1b[H";
    for (char c : lines) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    model_->feed(bytes);
    return *model_;
  }
  bool wait_for_text(const std::string& text, std::chrono::seconds timeout = 60s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (screen().contains(text)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Waits until the cursor stands right behind the prompt.
  bool wait_for_prompt(const std::string& prompt, std::chrono::seconds timeout = 60s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string at = run({"display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}"});
      int y = 0, x = 0;
      if (std::sscanf(at.c_str(), "%d %d", &y, &x) == 2) {
        screen();
        std::string before;
        // The row's text up to the cursor, each wide character taking its two cells.
        int column = 0;
        for (int c = 1; c <= columns_ && column < x; ++c) {
          std::string cell = model_->cell_text(y + 1, c);
          if (cell.empty()) continue;
          before += cell;
          column += model_->cell_width(y + 1, c);
        }
        if (column == x && before.ends_with(prompt)) return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  std::string socket_;
  int rows_, columns_;
  std::unique_ptr<EmulatedScreen> model_;
};

int machine(int colour) { return colour < 0 ? 0 : colour; }

// The magnified view's cells from (top, left) show the first candidate's pixels exactly.
int wrong_view_cells(const EmulatedScreen& screen, int top, int left, const GraphicsPlane& piece) {
  int wrong = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 25; ++c) {
      std::string glyph = screen.cell_text(top + r, left + c);
      int lower = machine(screen.background_at(top + r, left + c));
      int upper = glyph == "\u2580" ? machine(screen.colour_at(top + r, left + c)) : lower;
      wrong += upper != piece.at(112 + c, 20 + 2 * r) || lower != piece.at(112 + c, 21 + 2 * r);
    }
  return wrong;
}

class TmuxTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!missing_program({"tmux"}).empty()) GTEST_SKIP() << "tmux is not installed";
    if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
    ASSERT_TRUE(write_demo_libraries(dir_.path(), KRSXLIB_PATH));
    piece_ = first_piece_preview(read_file(dir_ / "KRSXLIB.M01"));
  }
  ::testing::AssertionResult at_first_candidate(Tmux& tmux) {
    if (!tmux.wait_for_prompt("(8〜80)? "))
      return ::testing::AssertionFailure()
             << "no count prompt, cursor "
             << tmux.run({"display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}"})
             << tmux.screen().dump();
    tmux.keys({"16", "Enter"});
    if (!tmux.wait_for_prompt("QUIT= Q? "))
      return ::testing::AssertionFailure() << "no YES/NO/QUIT";
    tmux.keys({"Y", "Enter"});
    if (!tmux.wait_for_prompt("SELECT ? "))
      return ::testing::AssertionFailure() << "no SELECT prompt\n" << tmux.screen().dump();
    return ::testing::AssertionSuccess();
  }
  TempDir dir_;
  GraphicsPlane piece_;
};

TEST_F(TmuxTerminal, At200x60TheCandidateStandsMagnifiedBesideTheScreen) {
  Tmux tmux(dir_.path(), 200, 60);
  ASSERT_TRUE(at_first_candidate(tmux));
  ASSERT_TRUE(tmux.wait_for_text("1 cell = 1x2 tiles")) << tmux.screen().dump();
  EXPECT_EQ(wrong_view_cells(tmux.screen(), 3, 83, piece_), 0) << tmux.screen().dump();
  // The probe asked tmux nothing that it would take for the pane's title.
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "0", "#{pane_title}"}).find("a=q"),
            std::string::npos);
}

TEST_F(TmuxTerminal, At80x25TabShowsItOverTheScreenAndTheBlocksKeepTheProportions) {
  Tmux tmux(dir_.path(), 80, 25);
  ASSERT_TRUE(at_first_candidate(tmux));
  const EmulatedScreen& shown = tmux.screen();
  auto blank = [&](int row, int column) {
    return quarter_colours(shown.cell_text(row, column), 0, 0).has_value();
  };
  ColourShares quarters = shown_quarter_shares(
      [&](int row, int column, std::string& glyph, int& foreground, int& background) {
        glyph = shown.cell_text(row, column);
        foreground = shown.colour_at(row, column);
        background = shown.background_at(row, column);
      },
      blank);
  ColourShares pixels = pixel_shares(piece_, blank);
  EXPECT_LE(widest_gap(quarters, pixels), 10.0)
      << quarters.describe() << " against " << pixels.describe();
  tmux.keys({"Tab"});
  ASSERT_TRUE(tmux.wait_for_text("The piece magnified")) << tmux.screen().dump();
  EXPECT_EQ(wrong_view_cells(tmux.screen(), 1, 1, piece_), 0) << tmux.screen().dump();
  tmux.keys({"x"});
  ASSERT_TRUE(tmux.wait_for_prompt("SELECT ? ")) << tmux.screen().dump();
  EXPECT_FALSE(tmux.screen().contains("The piece magnified"));
}

// The text of a row from a column on, its trailing blanks dropped.
std::string text_of(const EmulatedScreen& screen, int row, int column, int columns) {
  std::string text;
  for (int c = column; c <= columns; ++c) text += screen.cell_text(row, c);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

constexpr const char* kSelectCaption =
    "Y take | N/Down next | a number: that library | A auto | Q quit";

struct SizeCase {
  const char* name;
  int columns, rows;
  std::vector<std::string> options;
  // Rows 25 and 26 from column 1 ("" for blank; at 24 rows there are none).
  const char* row_25;
  const char* row_26;
  // Where the magnified view's title stands without Tab (row 0: Tab shows it over the screen).
  int title_row, title_column;
};

class TmuxSizes : public TmuxTerminal, public ::testing::WithParamInterface<SizeCase> {};

// The screen is rows 1 to 24 whatever the size; the captions take the rows below it where there
// are any, and the magnified view names the candidate and says when it is mirrored.
TEST_P(TmuxSizes, ShowTheScreenTheCaptionsAndTheMagnifiedTitle) {
  const SizeCase& c = GetParam();
  Tmux tmux(dir_.path(), c.columns, c.rows, c.options);
  ASSERT_TRUE(at_first_candidate(tmux));
  const EmulatedScreen& shown = tmux.screen();
  EXPECT_EQ(text_of(shown, 14, 1, 80), "SELECT ?");
  EXPECT_EQ(text_of(shown, 5, 1, 80).substr(0, 12), " M_LIB M01-0");
  EXPECT_FALSE(shown.contains("enlarge")) << shown.dump();
  if (c.rows >= 25) {
    EXPECT_EQ(text_of(shown, 25, 1, 80), c.row_25) << shown.dump();
  }
  if (c.rows >= 26) {
    EXPECT_EQ(text_of(shown, 26, 1, 80), c.row_26) << shown.dump();
  }

  // The next candidate is the same piece mirrored.
  for (const char* title : {"Piece M01-0", "Piece M01-0, mirrored"}) {
    if (std::string(title).ends_with("mirrored")) {
      tmux.keys({"N", "Enter"});
      ASSERT_TRUE(tmux.wait_for_text("REVERSE")) << tmux.screen().dump();
      ASSERT_TRUE(tmux.wait_for_prompt("SELECT ? ")) << tmux.screen().dump();
    }
    if (c.title_row > 0) {
      ASSERT_TRUE(tmux.wait_for_text(title)) << tmux.screen().dump();
      EXPECT_EQ(text_of(tmux.screen(), c.title_row, c.title_column, c.columns), title);
      continue;
    }
    tmux.keys({"Tab"});
    ASSERT_TRUE(tmux.wait_for_text("The piece magnified")) << tmux.screen().dump();
    EXPECT_TRUE(text_of(tmux.screen(), 1, 1, c.columns).ends_with(title)) << tmux.screen().dump();
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.wait_for_prompt("SELECT ? ")) << tmux.screen().dump();
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, TmuxSizes,
    ::testing::Values(
        SizeCase{"At80x24", 80, 24, {}, "", "", 0, 0},
        SizeCase{"At80x25", 80, 25, {}, "Y take | N/Down next | a number: that library | A auto | Q quit | Tab magnify", "", 0, 0},
        SizeCase{"At80x25WithoutCaptions", 80, 25, {"--captions=off"}, "", "", 0, 0},
        SizeCase{"At200x60", 200, 60, {}, kSelectCaption, "Course 1, piece M01-0 (library 1, piece 0)", 1, 83}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace krsx::test
