/*
 * Tests how graphics support is asked for, how the terminal's replies are parsed and how a
 * protocol is chosen from them. The first tests work on plain strings: canned replies go through
 * parse_probe_replies, and the result goes to choose_graphics. The fixture then runs
 * probe_terminal over a real pseudo-terminal, with a thread reading the query and answering as the
 * terminal would. That thread has to be joined before the bytes it collected are compared.
 */
#include "terminal/graphics_probe.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace krsx {
namespace {

TEST(GraphicsProbeTest, QueryEndsWithTheDa1Sentinel) {
  std::string query = graphics_probe_query();
  // The sentinel is three bytes long, so a last match at size - 3 means that nothing follows it.
  EXPECT_EQ(query.rfind("\x1b[c"), query.size() - 3);
  EXPECT_NE(query.find("a=q"), std::string::npos);  // asked, never shown
}

TEST(GraphicsProbeTest, RepliesDecideTheProtocol) {
  struct Case {
    const char* name;
    std::string replies;
    // True once the DA1 answer has come. The choice doesn't wait for it: the reply cut short still
    // gives kitty.
    bool complete;
    GraphicsChoice choice;
    std::string other;
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c", true, GraphicsChoice::kitty, ""},
      {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;22c", true,
       GraphicsChoice::blocks, ""},
      {"sixel", "\x1b[6;16;8t\x1b[?63;1;4;6c", true, GraphicsChoice::sixel, ""},
      {"sixel without a cell size", "\x1b[?63;1;4c", true, GraphicsChoice::blocks, ""},
      {"neither", "\x1b[?1;2c", true, GraphicsChoice::blocks, ""},
      {"no answer at all", "", false, GraphicsChoice::blocks, ""},
      {"cut short", "\x1b_Gi=31;OK\x1b\\\x1b[?62;", false, GraphicsChoice::kitty, ""},
      {"keys typed meanwhile", "8\x1b[?62;4c\r", true, GraphicsChoice::blocks, "8\r"},
      {"arrow key kept", "\x1b[B\x1b[?62c", true, GraphicsChoice::blocks, "\x1b[B"},
  };
  for (const auto& c : cases) {
    ProbeReplies replies = parse_probe_replies(c.replies);
    EXPECT_EQ(replies.complete, c.complete) << c.name;
    EXPECT_EQ(choose_graphics(GraphicsChoice::automatic, replies), c.choice) << c.name;
    EXPECT_EQ(replies.other, c.other) << c.name;
  }
  // The finished kitty reply is consumed, and only the unfinished sequence is held back.
  EXPECT_EQ(parse_probe_replies("\x1b_Gi=31;OK\x1b\\\x1b[?62;").pending, "\x1b[?62;");
  ProbeReplies sixel = parse_probe_replies("\x1b[6;20;10t\x1b[?4c");
  ASSERT_TRUE(sixel.cell);
  // The reply gives the height first, 20 then 10, while CellSize takes 10 first.
  EXPECT_EQ(*sixel.cell, (CellSize{10, 20}));
}

TEST(GraphicsProbeTest, AForcedKindIsTakenAsItIs) {
  ProbeReplies kitty = parse_probe_replies("\x1b_Gi=31;OK\x1b\\\x1b[?62c");
  for (GraphicsChoice forced :
       {GraphicsChoice::blocks, GraphicsChoice::sixel, GraphicsChoice::kitty})
    EXPECT_EQ(choose_graphics(forced, kitty), forced);
}

// The program's side of a pseudo-terminal in raw mode; the test plays the terminal on the other.
class ProbeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&terminal_, &program_, nullptr, nullptr, nullptr), 0);
    termios modes;
    tcgetattr(program_, &modes);
    // The replies hold no newline, so a line discipline still collecting lines would keep them
    // from the reader.
    cfmakeraw(&modes);
    tcsetattr(program_, TCSANOW, &modes);
  }
  void TearDown() override {
    ::close(terminal_);
    ::close(program_);
  }
  // Reads the whole query, then sends the answer (nothing for a terminal that stays silent).
  std::thread answer(std::string reply) {
    return std::thread([this, reply] {
      std::string query = graphics_probe_query();
      // A read may return only part of the query, so the bytes are gathered until its full length
      // is there.
      while (received_.size() < query.size()) {
        char chunk[256];
        ssize_t n = ::read(terminal_, chunk, sizeof chunk);
        if (n <= 0) return;
        received_.append(chunk, static_cast<std::size_t>(n));
      }
      if (!reply.empty()) (void)!::write(terminal_, reply.data(), reply.size());
    });
  }
  // Stays -1 if openpty fails, so that TearDown doesn't close descriptor 0.
  int terminal_ = -1;
  int program_ = -1;
  // Filled by the answering thread without a lock; read it only after the join.
  std::string received_;
};

TEST_F(ProbeTerminalTest, AnsweringTerminalIsKnownAtOnce) {
  std::thread terminal = answer("\x1b[6;20;10t\x1b[?62;4c");
  auto start = std::chrono::steady_clock::now();
  ProbeReplies replies = probe_terminal(program_, program_, 5000);
  terminal.join();
  // Well under the 5000 ms time-out, so the probe must have returned because of the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(received_, graphics_probe_query());
  EXPECT_TRUE(replies.complete);
  EXPECT_EQ(choose_graphics(GraphicsChoice::automatic, replies), GraphicsChoice::sixel);
}

TEST_F(ProbeTerminalTest, SilentTerminalFallsBackToBlocksAfterTheTimeOut) {
  std::thread terminal = answer("");
  ProbeReplies replies = probe_terminal(program_, program_, 150);
  terminal.join();
  EXPECT_FALSE(replies.complete);
  EXPECT_EQ(choose_graphics(GraphicsChoice::automatic, replies), GraphicsChoice::blocks);
  EXPECT_EQ(replies.other, "");
}

}  // namespace
}  // namespace krsx
