// The console passes over a line printed again at the place where the display passed over it
// before (the course maker's label before every row of a piece). Passed over or told, a run of
// prints must leave the same transcript, the same text plane and the same moments at which the
// transcript asks for the files' writes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/sjis.h"
#include "testing/fakes/fixed_sources.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/forwarding_display.h"
#include "testing/pipe_output.h"
#include "transcript/plain_display.h"

namespace krsx {
namespace {

// A transcript told everything, which notes the step at each of its visible changes; with
// passes_repeats off it never lets the console pass a line over.
// The transcript itself, made before the display that forwards to it.
struct OwnTranscript {
  OwnTranscript(int fd, bool typing_here) : plain(fd, typing_here) {}
  PlainDisplay plain;
};

class NotingDisplay : private OwnTranscript, public ForwardingDisplay {
 public:
  NotingDisplay(int fd, bool typing_here, bool passes_repeats, const int& step)
      : OwnTranscript(fd, typing_here),
        ForwardingDisplay(plain),
        passes_repeats_(passes_repeats),
        step_(step) {
    plain.on_visible_change([this] {
      changes.push_back(step_);
      before_visible_change();
    });
  }
  void printed_line(std::string_view sjis) override {
    ++lines_told;
    plain.printed_line(sjis);
  }
  bool tells_visible_changes() const override { return true; }
  bool draws_only_before_waits() const override { return true; }
  bool repeated_line_changes_nothing() const override {
    return passes_repeats_ && plain.repeated_line_changes_nothing();
  }
  std::vector<int> changes;
  int lines_told = 0;

 private:
  bool passes_repeats_;
  const int& step_;
};

struct Side {
  Side(int fd, bool typing_here, bool passes_repeats, const int& step)
      : display(fd, typing_here, passes_repeats, step) {}
  NotingDisplay display;
  ScriptedLineKeyboard keyboard{std::vector<std::string>(100, "N")};
  FixedClock clock{{"12:34:57"}};
  ScriptedRandom random{{0.25f}};
  FileTable files{std::filesystem::temp_directory_path()};
  Console console{Machine{display, keyboard, clock, random, files}};
};

TEST(RepeatedLines, APassedOverLineLeavesWhatTellingItLeaves) {
  const std::vector<std::string> lines = {"REVERSE",  "       ",           "M_LIB M07-3",       "",
                                          "SERCH 1 ", sjis("ｺｰｽを破棄し"), std::string(75, 'x')};
  std::mt19937 random(2027);
  int lines_told[2] = {0, 0};
  for (int round = 0; round < 200; ++round) {
    const bool typing_here = round % 2 == 1;
    int fds[2][2];
    ASSERT_EQ(::pipe(fds[0]), 0);
    ASSERT_EQ(::pipe(fds[1]), 0);
    int step = 0;
    std::string planes[2];
    std::vector<int> changes[2];
    {
      auto passing = std::make_unique<Side>(fds[0][1], typing_here, true, step);
      auto telling = std::make_unique<Side>(fds[1][1], typing_here, false, step);
      for (; step < 60; ++step) {
        const int what = static_cast<int>(random() % 16);
        const std::string& line = lines[random() % lines.size()];
        const int row = what == 8 ? 24 : 5 + static_cast<int>(random() % 2);
        const int column = what == 9 ? 7 : 2;
        for (Side* side : {passing.get(), telling.get()}) {
          Console& console = side->console;
          if (what < 7) {
            // Mostly the same line at the same place again, as the rows of a piece print it.
            console.locate(6, 2);
            console.set_colour(4);
            console.print_line("REVERSE");
          } else if (what < 10) {
            console.locate(row, column);
            console.set_colour(what == 7 ? 4 : 2);
            console.print_line(line);
          } else if (what == 10) {
            console.print(line);
          } else if (what == 11) {
            console.plot(static_cast<float>(step), 30.0f, 4);
          } else if (what == 12) {
            console.read_text("SELECT ");
          } else if (what == 13) {
            console.set_colour(4);
          } else if (what == 14) {
            console.locate(row, column);
          } else {
            console.print_line(line);
          }
        }
      }
      for (Side* side : {passing.get(), telling.get()}) {
        const TextPlane& text = side->console.text();
        std::string& plane = planes[side == passing.get() ? 0 : 1];
        for (int r = 1; r <= kTextRows; ++r) {
          for (const Cell& cell : text.row_cells(r)) {
            plane += static_cast<char>(cell.byte);
            plane += static_cast<char>('0' + cell.colour);
            plane += static_cast<char>('a' + static_cast<int>(cell.kind));
          }
        }
        plane += std::to_string(text.cursor_row()) + "," + std::to_string(text.cursor_column());
        side->console.display().close(text, side->console.graphics());
        changes[side == passing.get() ? 0 : 1] = side->display.changes;
        lines_told[side == passing.get() ? 0 : 1] += side->display.lines_told;
      }
    }
    std::string out[2];
    for (int side = 0; side < 2; ++side) out[side] = test::written_to_pipe(fds[side]);
    EXPECT_EQ(out[0], out[1]) << "round " << round;
    EXPECT_EQ(planes[0], planes[1]) << "round " << round;
    EXPECT_EQ(changes[0], changes[1]) << "round " << round;
  }
  // The repeats were passed over, and not all lines were.
  EXPECT_LT(lines_told[0], lines_told[1] * 9 / 10);
  EXPECT_GT(lines_told[0], 0);
}

}  // namespace
}  // namespace krsx
