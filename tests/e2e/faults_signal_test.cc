// SIGINT, SIGTERM and SIGHUP at a prompt and while a program works, through a pipe and on a
// terminal, and a terminal resized below 80x25 and back. A signal ends the run with status
// 128 + its number (130 for Ctrl-C) and the reason on standard error; the output file being
// made is removed, the files finished before stay, earlier files not yet reached stay as they
// were; on a terminal the modes are given back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/faults_fixture.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

using namespace std::chrono_literals;

const StopCase kSignals[] = {{"SIGINT", SIGINT, 130, "interrupted"},
                             {"SIGTERM", SIGTERM, 128 + SIGTERM, "terminated"},
                             {"SIGHUP", SIGHUP, 128 + SIGHUP, "the terminal went away"}};

const char kSeriesPrompt[] = "(0-9,QUIT= Q)? ";
const char kSelectPrompt[] = "SELECT ? ";

// Padding of this many bytes between the map section and the direction section of course 1:
// the library maker copies it behind the map library, so the file KRSXLIB.M01 grows for a
// while before its direction library is written. The library maker copies whole read stretches
// now, some tens of milliseconds for this much, so that a busy machine still lets the test stop
// it in the middle.
constexpr std::size_t kPadding = 48'000'000;

std::string slow_series(const GeneratedSeries& series) {
  const generator::SectionPlace* direction = series.file.find(generator::SectionRef::direction(1));
  std::string bytes = series.file.bytes;
  bytes.insert(direction->offset, std::string(kPadding, '\0'));
  return bytes;
}

// Waits until the file has grown past the given size: the run is then in the middle of it. The
// folder is watched (inotify), so that the growth is seen as soon as it happens: the library
// maker copies the padding in a few milliseconds, less than a poll's sleep.
bool wait_for_growth(const std::filesystem::path& path, std::uintmax_t size) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) ::inotify_add_watch(watch, path.parent_path().c_str(), IN_MODIFY | IN_CREATE);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  bool grown = false;
  while (!grown && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    grown = std::filesystem::file_size(path, error) > size && !error;
    if (grown) break;
    if (watch < 0) {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      char events[4096];
      while (::read(watch, events, sizeof events) > 0) {}
    }
  }
  if (watch >= 0) ::close(watch);
  return grown;
}

// The series and the earlier libraries, for a library maker run stopped once course 1 is done:
// the header file and course 1's library are made anew, the other libraries stay as they were.
void set_up_stop_after_course_1(FaultFolder& folder) {
  folder.put_series();
  folder.put_earlier_libraries();
  folder.expect_converted(1);
}

// A run through a pipe whose input stays open until its output holds the trigger text; then the
// signal is sent.
RunResult run_until_output(const std::filesystem::path& folder, const char* program,
                           const std::string& input, const std::string& trigger,
                           const StopCase& stop) {
  RunOptions options;
  options.signal_after_output = trigger;
  options.signal_number = stop.signal_number;
  return run_with(folder, program, input, options);
}

TEST(LibraryMakerSignals, AtACourseQuestionThroughAPipe) {
  for (const StopCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    FaultFolder folder;
    set_up_stop_after_course_1(folder);
    RunResult result = run_until_output(folder.path(), KRSXLIB_PATH, "0\n\n", "コース　２", c);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, std::string("KRSXLIB: ") + c.reason + "\n");
    folder.check_files();
  }
}

TEST(CourseMakerSignals, AtTheMenuThroughAPipe) {
  for (const StopCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    FaultFolder folder;
    folder.put_library_set();
    folder.put("KRSX.MAK", "an earlier series");  // kept: the new one is not whole
    RunResult result = run_until_output(folder.path(), KRSXMAK_PATH, "8\nY\nA\n", "COURSE NO 2", c);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, std::string("KRSXMAK: ") + c.reason + "\n");
    folder.check_files();
  }
}

// A signal at the "create anew?" question: the check made no file, so none is left, and an
// earlier series stays as it was.
TEST(CourseMakerSignals, AtTheCreateQuestionThroughAPipe) {
  for (const StopCase& c : kSignals) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", an earlier series" : ", none"));
      FaultFolder folder;
      folder.put_library_set();
      if (earlier) folder.put("KRSX.MAK", "an earlier series");
      RunResult result = run_until_output(folder.path(), KRSXMAK_PATH, "8\n", "QUIT= Q? ", c);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.err, std::string("KRSXMAK: ") + c.reason + "\n");
      folder.check_files();
    }
  }
}

class TerminalSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  }
  static void expect_ended(PtyScreen& screen, const StopCase& c, const char* program) {
    ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
    EXPECT_EQ(screen.exit_status(), c.status);
    EXPECT_TRUE(screen.line_mode());
    EXPECT_TRUE(screen.screen().contains(std::string(program) + ": " + c.reason)) << screen.dump();
  }
  static void stop_while_writing_the_first_library(const StopCase& c);
};

TEST_F(TerminalSignals, LibraryMakerAtAPromptAndWhileWritingALibrary) {
  for (const StopCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    {
      FaultFolder folder;
      set_up_stop_after_course_1(folder);
      PtyScreen screen(folder.path(), KRSXLIB_PATH);
      ASSERT_TRUE(library_maker_past_course_1(screen));
      ASSERT_TRUE(screen.wait_for_text("コース　２を")) << screen.dump();
      deliver(screen, c.signal_number);
      expect_ended(screen, c, "KRSXLIB");
      folder.check_files();
    }
    stop_while_writing_the_first_library(c);
  }
}

// Stops the library maker while it writes KRSXLIB.M01: it is held still as soon as the file is
// there, and the signal is sent only when the library is still unfinished then (short of its
// full size, no question about course 2 on the screen). A machine fast or busy enough to let
// the run finish the library first makes the case start again.
void TerminalSignals::stop_while_writing_the_first_library(const StopCase& c) {
  constexpr int kAttempts = 10;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    FaultFolder folder;
    folder.put("KRSX.LB0", slow_series(folder.series()));
    folder.put_earlier_libraries();
    folder.expect(std::string(library::kHeaderFileName), folder.series().header_file());
    // The earlier KRSXLIB.M01 stays while the new one is written beside it.
    PtyScreen screen(folder.path(), KRSXLIB_PATH);
    const std::filesystem::path library_file =
        folder.path() / ("KRSXLIB.M01.part-" + std::to_string(screen.pid()));
    ASSERT_TRUE(library_maker_past_course_1(screen));
    // Longer than the earlier library: the run has begun to write it.
    ASSERT_TRUE(wait_for_growth(library_file, std::string("earlier library 1").size()))
        << screen.dump();
    ::kill(screen.pid(), SIGSTOP);
    screen.settle(100ms);
    std::error_code error;
    const bool finished =
        std::filesystem::file_size(library_file, error) >= std::uintmax_t{library::kFileBytes} ||
        screen.screen().contains("コース　２を");
    if (finished && attempt < kAttempts) {
      ::kill(screen.pid(), SIGKILL);
      ::kill(screen.pid(), SIGCONT);
      screen.wait_for_exit();
      continue;
    }
    // Held still while the signal is sent; it takes the signal as soon as it goes on. The
    // interrupt key is read between two steps of the work, so the run may still finish the
    // library first: then it is whole. Either way no part of a library is left.
    deliver(screen, c.signal_number);
    ::kill(screen.pid(), SIGCONT);
    expect_ended(screen, c, "KRSXLIB");
    if (c.signal_number == SIGINT &&
        read_file(folder.path() / "KRSXLIB.M01") != "earlier library 1") {
      folder.expect("KRSXLIB.M01", folder.series().library_file(1));
    }
    folder.check_files();
    return;
  }
}

TEST_F(TerminalSignals, CourseMakerAtTheMenuAndWhileChoosingAtRandom) {
  for (const StopCase& c : kSignals) {
    for (bool during_work : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (during_work ? " while working" : " at the menu"));
      FaultFolder folder;
      folder.put_library_set();
      folder.put("KRSX.MAK", "an earlier series");  // kept: the new one is not whole
      PtyScreen screen(folder.path(), KRSXMAK_PATH);
      ASSERT_TRUE(course_maker_at_first_candidate(screen));
      if (during_work) screen.type_line("A");
      deliver(screen, c.signal_number);
      expect_ended(screen, c, "KRSXMAK");
      folder.check_files();
    }
  }
}

// Ctrl-C typed right behind an answer: the terminal throws the answer away and interrupts the
// program, which may be anywhere between its wait for the key and the read. Repeated, since
// the moment differs from run to run; every run must end at once.
TEST_F(TerminalSignals, CtrlCRightBehindAnAnswerEndsTheRunEveryTime) {
  for (int run = 1; run <= 25; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    FaultFolder folder;
    folder.put_library_set();
    PtyScreen screen(folder.path(), KRSXMAK_PATH);
    ASSERT_TRUE(course_maker_at_first_candidate(screen));
    screen.type_line("A");
    screen.send("\x03");
    ASSERT_TRUE(screen.wait_for_exit(5s)) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 130);
    EXPECT_TRUE(screen.line_mode());
    folder.check_files();
  }
}

// A terminal made smaller than 80x25 gets a notice instead of a broken screen, at a prompt and
// while the program works; grown back, the screen is drawn again and the run goes on to a
// sound end.
TEST_F(TerminalSignals, ATerminalResizedBelow80x25AndBack) {
  {
    FaultFolder folder;
    folder.put("KRSX.LB0", folder.series().file.bytes);
    folder.expect_converted(8);
    PtyScreen screen(folder.path(), KRSXLIB_PATH);
    ASSERT_TRUE(screen.wait_for_prompt(kSeriesPrompt)) << screen.dump();
    screen.resize(24, 80);
    ASSERT_TRUE(screen.wait_for_text("80x25")) << screen.dump();
    screen.resize(25, 80);
    ASSERT_TRUE(screen.wait_for_prompt(kSeriesPrompt)) << screen.dump();
    EXPECT_FALSE(screen.screen().contains("80x25")) << screen.dump();
    EXPECT_EQ(screen.row_text(1).rfind(" LIBLARY MAKER KRSXLIB.EXE V1.10 for KRSXMAK ", 0), 0u);
    screen.type_line("0");
    for (int course = 1; course <= 8; ++course) {
      ASSERT_TRUE(screen.wait_for_prompt("(YES= ANY /Next= N/ QUIT= Q)? ")) << screen.dump();
      if (course == 4) {
        screen.resize(25, 40);
        ASSERT_TRUE(screen.wait_for_text("80x25")) << screen.dump();
        screen.resize(25, 80);
        ASSERT_TRUE(screen.wait_for_text("コース　４を")) << screen.dump();
      }
      screen.type_line("");
      if (course < 8) {
        std::string next = "コース　" + std::string(1, '\xef') + "\xbc" +
                           std::string(1, static_cast<char>('\x90' + course + 1));
        ASSERT_TRUE(screen.wait_for_text(next)) << screen.dump();
      }
    }
    ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 0);
    EXPECT_TRUE(screen.line_mode());
    folder.check_files();
  }
  {
    // The course maker's menu with a preview drawn: the preview comes back with the screen.
    FaultFolder folder;
    folder.put_library_set();
    PtyScreen screen(folder.path(), KRSXMAK_PATH);
    ASSERT_TRUE(course_maker_at_first_candidate(screen));
    screen.settle(50ms);
    const std::string preview_row = screen.row_text(2);
    ASSERT_NE(preview_row, "") << screen.dump();
    screen.resize(25, 79);
    ASSERT_TRUE(screen.wait_for_text("80x25")) << screen.dump();
    screen.resize(25, 80);
    ASSERT_TRUE(screen.wait_for_prompt(kSelectPrompt)) << screen.dump();
    screen.settle(50ms);
    EXPECT_EQ(screen.row_text(2), preview_row) << screen.dump();
    EXPECT_EQ(screen.row_text(1).rfind(" COURSE MAKER KRSXMAK.EXE V1.10 for KRSX ", 0), 0u);
    screen.type_line("Q");
    ASSERT_TRUE(screen.wait_for_prompt(" OK (Y/N)? ")) << screen.dump();
    screen.type_line("Y");
    ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 0);
    EXPECT_TRUE(screen.line_mode());
    folder.check_files();  // the discarded series is gone
  }
  {
    // Small while it works: the padded series keeps it busy after the answer.
    FaultFolder folder;
    folder.put("KRSX.LB0", slow_series(folder.series()));
    PtyScreen screen(folder.path(), KRSXLIB_PATH);
    ASSERT_TRUE(library_maker_past_course_1(screen));
    ASSERT_TRUE(wait_for_growth(
        folder.path() / ("KRSXLIB.M01.part-" + std::to_string(screen.pid())), 20000))
        << screen.dump();
    screen.resize(20, 70);
    ASSERT_TRUE(screen.wait_for_text("80x25")) << screen.dump();
    screen.resize(25, 80);
    ASSERT_TRUE(screen.wait_for_text("コース　２を", 30s)) << screen.dump();
    EXPECT_FALSE(screen.screen().contains("80x25")) << screen.dump();
    screen.type_line("Q");
    ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 0);
    EXPECT_TRUE(screen.line_mode());
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "KRSXLIB.M01"),
              folder.series().library_file(1).size() + kPadding);
  }
}

}  // namespace
}  // namespace krsx::test
