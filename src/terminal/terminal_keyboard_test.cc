#include "terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"

namespace krsx {
namespace {

using Kind = Key::Kind;

std::string describe(const Key& key) {
  static const char* names[] = {"none",         "character",  "unmappable",  "enter",
                                "backspace",    "down_arrow", "left_arrow",  "right_arrow",
                                "erase_answer", "interrupt",  "end_of_input"};
  std::string out = names[static_cast<int>(key.kind)];
  if (!key.bytes.empty()) out += "[" + key.bytes + "]";
  return out;
}

// All keys that the bytes hold, as "kind[bytes]" texts.
std::vector<std::string> keys_of(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.add(bytes);
  std::vector<std::string> keys;
  while (auto key = decoder.next(true)) keys.push_back(describe(*key));
  return keys;
}

TEST(KeyDecoderTest, SplitsTerminalInputIntoKeys) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::string a = "character[a]";
  const Case cases[] = {
      {"a1 ", {a, "character[1]", "character[ ]"}},
      {"\r", {"enter"}},
      {"\n", {"enter"}},
      {"\r\n", {"enter"}},  // a pasted CR LF is one Enter
      {"\n\n", {"enter", "enter"}},
      {"\r\r", {"enter", "enter"}},
      {"\x7f\x08", {"backspace", "backspace"}},
      {"\x03", {"interrupt"}},
      {"\x1b[B", {"down_arrow"}},
      {"\x1bOB", {"down_arrow"}},
      {"\x1b[1;5B", {"down_arrow"}},
      {"\x1b[A\x1bOA", {}},  // the up arrow
      {"\x1b[C\x1b[D\x1bOD\x1b[1;5C", {"right_arrow", "left_arrow", "left_arrow", "right_arrow"}},
      {"\x15", {"erase_answer"}},    // Ctrl-U
      {"\x1b[3~a", {a}},             // Delete
      {"\x1b[15;2~a", {a}},          // a function key
      {"\x1b[200~a\x1b[201~", {a}},  // bracketed paste marks
      {"\x1b"
       "a",
       {}},          // Alt and a key
      {"\x1b", {}},  // Escape alone
      {"\x1b\x1b[B", {"down_arrow"}},
      {"\x01\x04\x1a\x1c a", {"character[ ]", a}},  // other control keys
      {"\x09"
       "a",
       {"character[\t]", a}},  // Tab, for the front end to keep
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_of(c.bytes), c.keys) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, TypedUtf8BecomesOneShiftJisCharacterPerKey) {
  EXPECT_EQ(keys_of("ｺ〜"),
            (std::vector<std::string>{"character[" + sjis("ｺ") + "]", "character[\x81\x60]"}));
  EXPECT_EQ(keys_of("コ"), (std::vector<std::string>{"character[" + sjis("コ") + "]"}));
  // No Shift-JIS form, and bytes that are no UTF-8: one unmappable key each.
  EXPECT_EQ(keys_of("\xF0\x9F\x98\x80"),
            (std::vector<std::string>{"unmappable[\xF0\x9F\x98\x80]"}));
  EXPECT_EQ(keys_of("\x80"
                    "a"),
            (std::vector<std::string>{"unmappable[\x80]", "character[a]"}));
  EXPECT_EQ(keys_of("\xE3\x82"
                    "a"),
            (std::vector<std::string>{"unmappable[\xE3\x82]", "character[a]"}));
}

TEST(KeyDecoderTest, WaitsForTheRestOfAKeyCutShort) {
  KeyDecoder decoder;
  decoder.add("\xE3\x82");
  EXPECT_FALSE(decoder.next(false));
  decoder.add("\xB3\x1b[");
  auto key = decoder.next(false);
  ASSERT_TRUE(key);
  EXPECT_EQ(describe(*key), "character[" + sjis("コ") + "]");
  EXPECT_FALSE(decoder.next(false));
  EXPECT_TRUE(decoder.holds_partial());
  decoder.add("B\r");
  EXPECT_EQ(describe(*decoder.next(false)), "down_arrow");
  EXPECT_EQ(describe(*decoder.next(false)), "enter");
  decoder.add("\n");  // the LF of a CR LF that arrived apart
  EXPECT_FALSE(decoder.next(false));
  EXPECT_FALSE(decoder.holds_partial());
}

// A keyboard on the far side of a pseudo-terminal, as a person's terminal would drive it.
class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(TerminalKeyboardTest, ReadsRawKeysAndGivesTheModesBack) {
  termios before;
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);
  {
    TerminalKeyboard keyboard(slave_);
    termios raw;
    ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(keyboard.read_key(false).kind, Kind::none);
    type("y\r\x7f\x1b[B");
    EXPECT_EQ(describe(keyboard.read_key(true)), "character[y]");
    EXPECT_EQ(keyboard.read_key(true).kind, Kind::enter);  // CR is not turned into LF
    EXPECT_EQ(keyboard.read_key(true).kind, Kind::backspace);
    EXPECT_EQ(keyboard.read_key(false).kind, Kind::down_arrow);
    EXPECT_EQ(keyboard.read_key(false).kind, Kind::none);
    type("\x1b");  // Escape alone is swallowed once no sequence follows
    EXPECT_EQ(keyboard.read_key(false).kind, Kind::none);
    type("a");
    EXPECT_EQ(describe(keyboard.read_key(true)), "character[a]");
  }
  termios after;
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(TerminalKeyboardTest, AHangUpEndsTheInput) {
  TerminalKeyboard keyboard(slave_);
  type("x");
  EXPECT_EQ(describe(keyboard.read_key(true)), "character[x]");
  ::close(master_);
  master_ = ::open("/dev/null", O_RDONLY);  // for TearDown
  EXPECT_EQ(keyboard.read_key(true).kind, Kind::end_of_input);
  EXPECT_EQ(keyboard.read_key(false).kind, Kind::end_of_input);
}

// Ctrl-C, SIGTERM or SIGHUP that comes while the prompt is being drawn, just before the wait for
// a key, ends the run at once. (On the terminal Ctrl-C also flushes the keys typed before it, so
// no key may ever come to wake a keyboard that missed the signal.)
TEST_F(TerminalKeyboardTest, ASignalJustBeforeTheWaitEndsTheRun) {
  install_signal_handlers();
  int status = -1;
  {
    TerminalKeyboard keyboard(slave_);
    // A key comes later, so that a keyboard that missed the signal returns instead of hanging.
    std::thread late([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      type("x");
    });
    ::raise(SIGINT);
    try {
      Key key = keyboard.read_key(true);
      ADD_FAILURE() << "read a key: " << describe(key);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    late.join();
  }
  EXPECT_EQ(status, kStatusInterrupt);
  try {
    throw_if_signalled();  // nothing may be left over for the next test
  } catch (const ProgramEnd&) {}
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace krsx
