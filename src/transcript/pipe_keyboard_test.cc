#include "transcript/pipe_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"

namespace krsx {
namespace {

// The lines a pipe keyboard reads from the given input, up to the end of input.
std::vector<std::string> lines_from(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  PipeKeyboard keyboard(fds[0]);
  std::vector<std::string> lines;
  while (auto line = keyboard.read_line()) lines.push_back(*line);
  EXPECT_EQ(keyboard.read_line(), std::nullopt);  // the end stays the end
  ::close(fds[0]);
  return lines;
}

TEST(PipeKeyboardTest, SplitsLines) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"3\n", {"3"}},
      {"3\r\n y \r\n", {"3", " y "}},
      {"last", {"last"}},
      {"a\nlast", {"a", "last"}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},  // only a CR right before the LF is a line end
      {"a\r\r\n", {"a\r"}},
      {"q\r", {"q\r"}},  // without LF nothing is dropped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_from(c.input), c.lines) << "input: " << ::testing::PrintToString(c.input);
  }
}

// Whether the next answer is there already, before each read: a whole line in what was read is;
// a last line without its end is not, since more may come.
TEST(PipeKeyboardTest, TellsWhenTheNextLineWasTypedAhead) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "0\n\nY\nlast";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  PipeKeyboard keyboard(fds[0]);
  std::vector<bool> ahead;
  do {
    ahead.push_back(keyboard.line_typed_ahead());
  } while (keyboard.read_line());
  ::close(fds[0]);
  // Nothing read before the first answer; then "", "Y" wait in the buffer, "last" has no end.
  EXPECT_EQ(ahead, (std::vector<bool>{false, true, true, false, false}));
}

TEST(PipeKeyboardTest, ConvertsUtf8ToShiftJis) {
  EXPECT_EQ(lines_from("ﾗｲﾌﾞﾗﾘｨ\nコース〜\n"),
            (std::vector<std::string>{sjis("ﾗｲﾌﾞﾗﾘｨ"), sjis("コース〜")}));
  EXPECT_EQ(lines_from("\xE3\x80\x9C\n")[0], "\x81\x60");
}

TEST(PipeKeyboardTest, PassesOnBytesThatAreNoUtf8OrNoShiftJis) {
  // Shift-JIS typed straight in, a stray continuation byte, a cut sequence, and an emoji.
  EXPECT_EQ(lines_from("\x83\x52\x81\x5B\n")[0], "\x83\x52\x81\x5B");
  EXPECT_EQ(lines_from("a\x80z\n")[0], "a\x80z");
  EXPECT_EQ(lines_from("a\xE3\x82\n")[0], "a\xE3\x82");
  EXPECT_EQ(lines_from("\xF0\x9F\x98\x80x\n")[0], "\xF0\x9F\x98\x80x");
}

TEST(PipeKeyboardTest, ReadsLinesLongerThanOneRead) {
  std::string long_line(10000, 'x');
  EXPECT_EQ(lines_from(long_line + "\nend\n"), (std::vector<std::string>{long_line, "end"}));
}

TEST(PipeKeyboardTest, TakesLinesAsTheyArrive) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeKeyboard keyboard(fds[0]);
  ASSERT_EQ(::write(fds[1], "1\n2", 3), 3);
  EXPECT_EQ(keyboard.read_line(), "1");
  ASSERT_EQ(::write(fds[1], "\n", 1), 1);
  EXPECT_EQ(keyboard.read_line(), "2");
  ::close(fds[1]);
  EXPECT_EQ(keyboard.read_line(), std::nullopt);
  ::close(fds[0]);
}

// A signal that comes just before the wait for the next line (while the prompt is being shown)
// ends the run at once; it must not wait for input that a person who pressed Ctrl-C or a
// killed session will never send.
TEST(PipeKeyboardTest, ASignalJustBeforeTheWaitEndsTheRun) {
  install_signal_handlers();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeKeyboard keyboard(fds[0]);
  // A line arrives later, so that a keyboard that missed the signal returns instead of hanging;
  // a keyboard that ends the run at once has it never sent.
  std::promise<void> returned;
  std::thread late([&, waited = returned.get_future()] {
    if (waited.wait_for(std::chrono::seconds(2)) == std::future_status::timeout)
      (void)!::write(fds[1], "late\n", 5);
  });
  ::raise(SIGTERM);
  int status = -1;
  try {
    auto line = keyboard.read_line();
    ADD_FAILURE() << "read a line: " << line.value_or("(end of input)");
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  returned.set_value();
  late.join();
  EXPECT_EQ(status, 128 + SIGTERM);
  try {
    throw_if_signalled();  // nothing may be left over for the next test
  } catch (const ProgramEnd&) {}
  ::close(fds[0]);
  ::close(fds[1]);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace krsx
