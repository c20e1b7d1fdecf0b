#include "transcript/plain_display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"
#include "testing/pipe_output.h"

namespace krsx {
namespace {

// A plain display writing into a pipe, and what came out of the pipe.
class PlainDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  // Everything written so far, after the display has been destroyed.
  std::string drain() {
    ::close(fds_[1]);
    fds_[1] = -1;
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  int fds_[2] = {-1, -1};
  TextPlane text_;
  GraphicsPlane graphics_;
};

TEST_F(PlainDisplayTest, WritesPrintedAndEchoedTextAsUtf8Lines) {
  {
    PlainDisplay display(fds_[1]);
    display.printed(sjis("ﾗｲﾌﾞﾗﾘｨ コース〜"));
    display.line_ended();
    display.printed(sjis("数は"));
    display.printed("? ");
    display.echoed("12");
    display.line_ended();
    display.close(text_, graphics_);
  }
  EXPECT_EQ(drain(), "ﾗｲﾌﾞﾗﾘｨ コース〜\n数は? 12\n");
}

TEST_F(PlainDisplayTest, TypedOnTheSameTerminalTheAnswerAndItsEnterAreNotRepeated) {
  {
    PlainDisplay display(fds_[1], /*typing_here=*/true);
    display.printed(sjis("数は"));
    display.printed("? ");
    display.refresh(text_, graphics_, true);  // the terminal shows "12" and its Enter
    display.echoed("12");
    display.line_ended();
    display.printed("next");
    display.refresh(text_, graphics_, true);  // a key wait: the user's Enter ends "next"
    display.cursor_moved();
    display.printed("last");
    display.close(text_, graphics_);
  }
  // The terminal itself shows "12", an Enter after it and one after "next".
  EXPECT_EQ(drain(), std::string("数は? nextlast\n"));
}

TEST_F(PlainDisplayTest, CursorMovesStartANewLineOnlyAfterText) {
  {
    PlainDisplay display(fds_[1]);
    display.cursor_moved();  // nothing printed yet: no empty line
    display.printed("A");
    display.cursor_moved();
    display.cursor_moved();  // the line is already empty
    display.printed("B");
    display.line_ended();
    display.cursor_moved();
    display.printed("C");
    display.close(text_, graphics_);  // the last line is ended for the shell's prompt
  }
  EXPECT_EQ(drain(), "A\nB\nC\n");
}

TEST_F(PlainDisplayTest, RowWipesAndTrailingBlanksAreLeftOut) {
  {
    PlainDisplay display(fds_[1]);
    display.printed("heading ");
    display.line_ended();
    display.line_ended();  // an empty line at the cursor stays
    display.cursor_moved();
    display.printed(std::string(70, ' '));  // a wiped row
    display.line_ended();
    display.cursor_moved();
    display.printed("       ");
    display.cursor_moved();
    display.printed("label");
    display.printed("  ");
    display.line_ended();
    display.cursor_moved();
    display.printed("label");  // the same label again at its place
    display.line_ended();
    display.printed("label");  // printed at the cursor: a line of the dialogue
    display.line_ended();
    display.close(text_, graphics_);
  }
  EXPECT_EQ(drain(), "heading\n\nlabel\nlabel\n");
}

// A repeat is a line of the same text, whatever bytes made it: each print is converted on its
// own, so a lead byte at the end of one print never pairs with the next print's first byte.
TEST_F(PlainDisplayTest, RepeatsAreTheSameTextNotTheSameBytes) {
  {
    PlainDisplay display(fds_[1]);
    auto label = [&](std::vector<std::string> prints) {
      display.cursor_moved();
      for (const auto& print : prints) display.printed(print);
      display.line_ended();
    };
    label({"\x82\xA0"});      // one character
    label({"\x82", "\xA0"});  // the same bytes, two bytes that are no character
    label({"\x82", "\xA0"});  // a repeat
    label({"\x82\xA0"});      // the character again
    label({"\x82", "\xA0"});  // and the two bytes again
    label({"??"});            // other bytes, the same text: a repeat
    label({"\x82\xA0  "});    // the character again
    label({"\x82\xA0"});      // a repeat without the blanks
    display.close(text_, graphics_);
  }
  const std::string character = "\xE3\x81\x82";
  EXPECT_EQ(drain(), character + "\n??\n" + character + "\n??\n" + character + "\n");
}

TEST_F(PlainDisplayTest, ControlBytesAreNeverWrittenRaw) {
  {
    PlainDisplay display(fds_[1]);
    display.printed(std::string("a\x1b[2Jb\x07\x1f\x7f", 9));
    display.printed("\x80\xA0\xFF");  // bytes that are no character
    display.close(text_, graphics_);
  }
  EXPECT_EQ(drain(), "a^[[2Jb^G^_^????\n");
}

TEST_F(PlainDisplayTest, WaitingFlushesWhatWasPrinted) {
  PlainDisplay display(fds_[1]);
  display.printed("ready? ");
  display.refresh(text_, graphics_, false);
  display.refresh(text_, graphics_, true);
  char buffer[64];
  ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, n), "ready? ");
}

// A transcript is the run's output: when it cannot be written the run ends, as SIGPIPE would for
// a closed pipe, and as a failed write for anything else, at the wait or at the close.
TEST_F(PlainDisplayTest, ATranscriptThatCannotBeWrittenEndsTheRun) {
  ::signal(SIGPIPE, SIG_IGN);
  ::close(fds_[0]);
  fds_[0] = -1;
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const struct {
    const char* what;
    int fd;
    bool at_close;
    ProgramEnd end;
  } cases[] = {
      {"a closed pipe at a wait", fds_[1], false, {kStatusBrokenPipe, ""}},
      {"a closed pipe at the close", fds_[1], true, {kStatusBrokenPipe, ""}},
      {"a full disk at a wait",
       full,
       false,
       {kStatusFailure, "standard output: cannot write: No space left on device"}},
      {"a full disk at the close",
       full,
       true,
       {kStatusFailure, "standard output: cannot write: No space left on device"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlainDisplay display(c.fd);
    display.printed("lost");
    std::optional<ProgramEnd> end;
    try {
      if (c.at_close) {
        display.close(text_, graphics_);
      } else {
        display.refresh(text_, graphics_, true);
      }
    } catch (const ProgramEnd& thrown) {
      end = thrown;
    }
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, c.end.status);
    EXPECT_EQ(end->reason, c.end.reason);
    display.close(text_, graphics_);  // once ended, the display no longer ends the run again
  }
  ::close(full);
}

}  // namespace
}  // namespace krsx

namespace krsx {
namespace {

// What the course maker writes at fixed places between two waits, and what the transcript keeps.
struct OverwriteCase {
  const char* name;
  std::vector<std::pair<std::pair<int, int>, std::string>> lines;  // place, then the line
  std::string expected;
};

TEST_F(PlainDisplayTest, ACounterWrittenOverInPlaceShowsOnceAsItStoodLast) {
  const OverwriteCase cases[] = {
      {"a counter updated at one place, wiped between",
       {{{16, 1}, "SERCH         "},
        {{16, 1}, "SERCH 0 "},
        {{16, 1}, "SERCH         "},
        {{16, 1}, "SERCH 12 "}},
       "SERCH 12\n"},
      {"labels between the counters stay",
       {{{16, 1}, "SERCH 3 "},
        {{5, 2}, "M_LIB M01-0"},
        {{16, 1}, "SERCH 0 "},
        {{16, 1}, "SERCH 1 "},
        {{5, 2}, "M_LIB M02-0"}},
       "SERCH 3\nM_LIB M01-0\nSERCH 1\nM_LIB M02-0\n"},
      {"messages naming other files at one place stay",
       {{{24, 1}, "KRSXLIB.M01 missing"}, {{24, 1}, "KRSXLIB.M02 missing"}},
       "KRSXLIB.M01 missing\nKRSXLIB.M02 missing\n"},
      {"a counter at another place is another line",
       {{{16, 1}, "SERCH 3 "}, {{17, 1}, "SERCH 4 "}},
       "SERCH 3\nSERCH 4\n"},
      {"a message over the counter stays",
       {{{16, 1}, "SERCH 29 "}, {{16, 1}, "SERCH dead end"}},
       "SERCH 29\nSERCH dead end\n"},
  };
  for (const OverwriteCase& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
      PlainDisplay display(fds[1]);
      for (const auto& [place, line] : c.lines) {
        display.cursor_placed(place.first, place.second);
        display.printed(line);
        display.line_ended();
      }
      display.close(text_, graphics_);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST_F(PlainDisplayTest, AWaitShowsTheCounterAsItStandsThen) {
  {
    PlainDisplay display(fds_[1]);
    display.cursor_placed(16, 1);
    display.printed("SERCH 5 ");
    display.line_ended();
    display.cursor_placed(14, 1);
    display.printed("SELECT ? ");
    display.refresh(text_, graphics_, true);
    display.echoed("A");
    display.line_ended();
    display.cursor_placed(16, 1);
    display.printed("SERCH 6 ");
    display.line_ended();
    display.close(text_, graphics_);
  }
  EXPECT_EQ(drain(), "SERCH 5\nSELECT ? A\nSERCH 6\n");
}

// With captions, a line that holds a Japanese text is followed by its marked caption: a prompt's
// after its answer, a counter written over in place once, after the count it stood at last.
TEST_F(PlainDisplayTest, CaptionsFollowTheLinesTheyExplainMarked) {
  for (bool captions : {false, true}) {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
    ASSERT_EQ(::pipe(fds_), 0);
    {
      PlainDisplay display(fds_[1]);
      display.show_captions(captions);
      display.printed(sjis("  YES= Y  NO= N  QUIT= Q") + "? ");
      display.refresh(text_, graphics_, true);
      display.echoed("Y");
      display.line_ended();
      for (const char* count : {"SERCH 1 ", "SERCH 2 "}) {
        display.cursor_placed(16, 1);
        display.printed(count);
        display.line_ended();
      }
      display.cursor_placed(5, 2);
      display.printed("M_LIB M01-0");
      display.line_ended();
      display.close(text_, graphics_);
    }
    const std::string plain = "  YES= Y  NO= N  QUIT= Q? Y\nSERCH 2\nM_LIB M01-0\n";
    EXPECT_EQ(drain(), captions
                           ? "  YES= Y  NO= N  QUIT= Q? Y\n"
                             "[en] Y yes | N no, ask the count again | Q quit\n"
                             "SERCH 2\n"
                             "[en] Searching: 2 fitting pieces passed over, used in this series.\n"
                             "M_LIB M01-0\n"
                             "[en] Piece M01-0 (library 1, piece 0)\n"
                           : plain);
  }
}

// A whole line told at once must leave the same transcript, and ask for the files' writes at the
// same moments, as its print and its end told one after the other: runs of wipes, labels written
// again, counters, prompts with waits, lines cut after a lead byte, on both kinds of terminal.
TEST_F(PlainDisplayTest, AWholeLineAtOnceIsItsPrintAndItsEnd) {
  const std::vector<std::string> lines = {"       ",
                                          "REVERSE",
                                          "M_LIB M07-3",
                                          "SERCH         ",
                                          "SERCH 0 ",
                                          "SERCH 1 ",
                                          "",
                                          " ",
                                          sjis("ｺｰｽを破棄し"),
                                          std::string("\x82", 1),
                                          std::string("ab\x82", 3),
                                          "REVERSE  "};
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    const bool typing_here = round % 2 == 1;
    int fds[2][2];
    ASSERT_EQ(::pipe(fds[0]), 0);
    ASSERT_EQ(::pipe(fds[1]), 0);
    std::vector<int> changes[2];
    {
      PlainDisplay whole(fds[0][1], typing_here), parts(fds[1][1], typing_here);
      int step = 0;
      whole.on_visible_change([&] { changes[0].push_back(step); });
      parts.on_visible_change([&] { changes[1].push_back(step); });
      for (; step < 40; ++step) {
        const int what = static_cast<int>(random() % 10);
        const std::string& line = lines[random() % lines.size()];
        const int row = 5 + static_cast<int>(random() % 3);
        if (what < 5) {
          whole.cursor_placed(row, 2);
          parts.cursor_placed(row, 2);
        } else if (what == 5) {
          whole.cursor_moved();
          parts.cursor_moved();
        } else if (what == 6) {
          whole.printed(line);
          parts.printed(line);
          continue;
        } else if (what == 7) {
          whole.printed("SELECT ? ");
          parts.printed("SELECT ? ");
          whole.refresh(text_, graphics_, true);
          parts.refresh(text_, graphics_, true);
          whole.echoed("N");
          parts.echoed("N");
        }
        if (line.empty()) {
          whole.line_ended();
        } else {
          whole.printed_line(line);
        }
        parts.printed(line);
        parts.line_ended();
      }
      whole.close(text_, graphics_);
      parts.close(text_, graphics_);
    }
    std::string out[2];
    for (int side = 0; side < 2; ++side) out[side] = test::written_to_pipe(fds[side]);
    EXPECT_EQ(out[0], out[1]) << "round " << round;
    EXPECT_EQ(changes[0], changes[1]) << "round " << round;
  }
}

}  // namespace
}  // namespace krsx
