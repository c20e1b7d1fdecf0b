// The terminal is given back after every way out of both programs. Each run is started by a
// small shell inside the pseudo-terminal, as a person would start it: the shell notes the
// terminal's modes (stty -g) before and after the run and then prints its prompt. The modes
// after must be the modes before, and the last screen must stay readable above the prompt, with
// the reason of an abnormal end between them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/faults_fixture.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

using namespace std::chrono_literals;

// Checks how a terminal is left by running a program through tables of scripted endings. Each
// WayOut row prepares a folder, drives the dialogue to one ending and names the exit status and
// the texts expected afterwards. run_way_out starts a shell for the row, waits for the marker
// below, and only then reads the shell's notes and the emulated screen. The marker is the last
// thing the script prints, so once it shows, the status and both mode notes are already written.
constexpr const char* kShellPrompt = "@@SHELL@@";

// $1: folder for the notes, $2: the program. The trap keeps the shell alive through a Ctrl-C
// meant for the program (it is reset to the default in the program itself).
constexpr const char* kShellScript =
    "trap : INT\n"
    "stty -g > \"$1/before\"\n"
    "\"$2\"\n"
    "echo $? > \"$1/status\"\n"
    "stty -g > \"$1/after\"\n"
    "printf '%s' '@@SHELL@@'\n"
    "sleep 5\n";

// Gives the first line only, and an empty string when the file is missing. That is why run_way_out
// also checks that the modes before are not empty: two missing notes would otherwise compare
// equal.
std::string note(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// The program started by the shell: the process whose parent is the shell.
pid_t child_of(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself hold blanks or a ')', so the fields
    // are read from behind the last one: "12 (a b) S 7" gives state S and parent 7.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
  }
  return -1;
}

// Rows count from 1 and the topmost match wins; 0 means the text is nowhere on the screen.
int row_of(const PtyScreen& screen, const std::string& text) {
  for (int row = 1; row <= screen.screen().rows(); ++row)
    if (screen.row_text(row).find(text) != std::string::npos) return row;
  return 0;
}

struct WayOut {
  const char* name;
  std::function<void(FaultFolder&)> set_up;
  // Drives the dialogue to the way out; kill sends a signal to the program.
  std::function<void(PtyScreen&, const std::function<void(int)>& kill)> drive;
  // As the shell's $? gives it: an end by a signal counts as 128 plus its number, so SIGHUP (1) is
  // 129, Ctrl-C (2) is 130 and SIGTERM (15) is 143.
  int status;
  std::vector<std::string> last_screen;  // texts that must stay above the shell's prompt
  std::string reason;                    // on standard error, between them; empty: none
};

class TerminalRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  }

  void run_way_out(const std::string& program, const WayOut& way) {
    SCOPED_TRACE(way.name);
    FaultFolder folder;
    way.set_up(folder);
    // Kept apart from the program's own folder, so the shell's files do not lie among the
    // program's. Both folders are declared before the screen and so are removed after it is gone.
    TempDir notes;
    // With sh -c, the word after the script becomes $0; hence the extra "sh", which makes the
    // notes folder $1 and the program $2.
    PtyScreen screen(folder.path(), "/bin/sh",
                     {"-c", kShellScript, "sh", notes.path().string(), program});
    // Looks for the shell's child up to 200 times, 5 ms apart, about a second in all, since the
    // shell may not have started it yet. The signal goes to the program alone, not to the shell,
    // which must live on to write its notes.
    auto kill = [&](int signal_number) {
      pid_t pid = -1;
      for (int tries = 0; tries < 200 && pid < 0; ++tries) {
        pid = child_of(screen.pid());
        if (pid < 0) std::this_thread::sleep_for(5ms);
      }
      // A pid of -1 must not reach ::kill, where it would mean every process this user may signal.
      ASSERT_GT(pid, 0);
      ::kill(pid, signal_number);
    };
    way.drive(screen, kill);
    // The script sleeps for 5 seconds after its prompt, which keeps the shell alive while the
    // screen is examined.
    ASSERT_TRUE(screen.wait_for_text(kShellPrompt, 30s)) << screen.dump();
    screen.settle(100ms);

    EXPECT_EQ(note(notes / "status"), std::to_string(way.status));
    std::string before = note(notes / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(note(notes / "after"), before) << "the terminal modes were not given back";

    // The prompt is printed without a line end, so the cursor must still stand in its row.
    int prompt_row = row_of(screen, kShellPrompt);
    EXPECT_EQ(screen.cursor().row, prompt_row) << screen.dump();
    EXPECT_TRUE(screen.cursor().visible);
    for (const std::string& text : way.last_screen) {
      int row = row_of(screen, text);
      // Row 0, for a text that is gone, would pass the comparison with the prompt's row, so it is
      // ruled out first.
      EXPECT_GT(row, 0) << "gone from the last screen: " << text << "\n" << screen.dump();
      EXPECT_LT(row, prompt_row) << text << "\n" << screen.dump();
    }
    if (!way.reason.empty()) {
      int reason_row = row_of(screen, way.reason);
      EXPECT_GT(reason_row, 0) << screen.dump();
      EXPECT_LT(reason_row, prompt_row) << screen.dump();
    } else {
      // Every reason has the form "PROGRAM: text", so a colon and a blank anywhere on the screen
      // counts as a message. A dialogue that ends soundly must therefore not show this pair
      // itself.
      EXPECT_FALSE(screen.screen().contains(": ")) << "a message after a sound end\n"
                                                   << screen.dump();
    }
    // The colours are reset: the prompt is in the terminal's own colour.
    EXPECT_EQ(screen.colour_at(prompt_row, 1), -1) << screen.dump();
  }
};

// A failed ASSERT returns from this helper only; the caller goes on with its next step.
void type_at(PtyScreen& screen, const std::string& prompt, const std::string& answer) {
  ASSERT_TRUE(screen.wait_for_prompt(prompt)) << screen.dump();
  screen.type_line(answer);
}

const char kSeriesPrompt[] = "(0-9,QUIT= Q)? ";
const char kCoursePrompt[] = "(YES= ANY /Next= N/ QUIT= Q)? ";
const char kBanner[] = "LIBLARY MAKER KRSXLIB.EXE V1.10";

TEST_F(TerminalRestore, LibraryMakerEveryWayOut) {
  auto series = [](FaultFolder& f) { f.put_series(); };
  auto at_course_two = [](PtyScreen& s) {
    type_at(s, kSeriesPrompt, "0");
    type_at(s, kCoursePrompt, "");
    ASSERT_TRUE(s.wait_for_text("コース　２を")) << s.dump();
  };
  const WayOut ways[] = {
      {"Q at the series question",
       series,
       [](PtyScreen& s, auto&) { type_at(s, kSeriesPrompt, "Q"); },
       0,
       {kBanner, "終了しました。"},
       ""},
      {"every course converted",
       series,
       [](PtyScreen& s, auto&) {
         type_at(s, kSeriesPrompt, "0");
         for (int course = 1; course <= 8; ++course) {
           ASSERT_TRUE(s.wait_for_prompt(kCoursePrompt)) << s.dump();
           s.type_line("");
           if (course < 8) {
             // The full-width digits are the bytes EF BC 90 to EF BC 99. After course 1 the last
             // byte is 0x90 + 2 = 0x92, the full-width 2. No question follows course 8, so nothing
             // is awaited there.
             std::string next = "コース　" + std::string("\xef\xbc") +
                                static_cast<char>('\x90' + course + 1) + "を";
             ASSERT_TRUE(s.wait_for_text(next)) << s.dump();
           }
         }
       },
       0,
       {kBanner, "終了しました。"},
       ""},
      {"a damaged grid",
       [](FaultFolder& f) {
         generator::Damage damage;
         EXPECT_TRUE(generator::add_damage(damage, "truncate=md1:100"));
         f.put("KRSX.LB0", GeneratedSeries(7, damage).file.bytes);
       },
       [](PtyScreen& s, auto&) {
         type_at(s, kSeriesPrompt, "0");
         // The series question still accepts the damaged file; the failure is expected only after
         // this first course is answered.
         type_at(s, kCoursePrompt, "");
       },
       1,
       {kBanner},
       "KRSXLIB: "},
      {"Ctrl-C at a course question",
       series,
       [&](PtyScreen& s, auto&) {
         at_course_two(s);
         s.send("\x03");
       },
       130,
       {kBanner},
       "KRSXLIB: interrupted"},
      {"SIGTERM at a course question",
       series,
       [&](PtyScreen& s, auto& kill) {
         at_course_two(s);
         kill(SIGTERM);
       },
       143,
       {kBanner},
       "KRSXLIB: terminated"},
      {"SIGHUP at a course question",
       series,
       [&](PtyScreen& s, auto& kill) {
         at_course_two(s);
         kill(SIGHUP);
       },
       129,
       {kBanner},
       "KRSXLIB: the terminal went away"},
      {"Ctrl-C in the middle of a typed answer",
       series,
       [](PtyScreen& s, auto&) {
         ASSERT_TRUE(s.wait_for_prompt(kSeriesPrompt)) << s.dump();
         // The 0x7f erases the 2 and leaves 1. No Enter follows, so Ctrl-C arrives while the
         // answer is still open.
         s.send("12\x7f");
         ASSERT_TRUE(s.wait_for_text(std::string(kSeriesPrompt) + "1")) << s.dump();
         s.send("\x03");
       },
       130,
       {kBanner},
       "KRSXLIB: interrupted"},
  };
  // Each way gets fresh folders and a shell of its own, and a failed ASSERT leaves only
  // run_way_out, so the remaining ways still run.
  for (const WayOut& way : ways) run_way_out(KRSXLIB_PATH, way);
}

TEST_F(TerminalRestore, CourseMakerEveryWayOut) {
  const char kBannerText[] = "COURSE MAKER KRSXMAK.EXE V1.10";
  const char kCountPrompt[] = "(8〜80)? ";
  const char kSelect[] = "SELECT ? ";
  auto libraries = [](FaultFolder& f) { f.put_library_set(); };
  auto at_menu = [&](PtyScreen& s) {
    type_at(s, kCountPrompt, "8");
    type_at(s, "QUIT= Q? ", "Y");
    ASSERT_TRUE(s.wait_for_prompt(kSelect)) << s.dump();
  };
  const WayOut ways[] = {
      {"count 0",
       libraries,
       [&](PtyScreen& s, auto&) { type_at(s, kCountPrompt, "0"); },
       0,
       {kBannerText},
       ""},
      {"a whole series in AUTO",
       libraries,
       [&](PtyScreen& s, auto&) {
         at_menu(s);
         for (int course = 1; course <= 8; ++course) {
           std::string heading = "COURSE NO " + std::to_string(course);
           ASSERT_TRUE(s.wait_for_text(heading)) << s.dump();
           // The prompt reads the same for every course, so the course's heading is awaited first;
           // otherwise the previous course's prompt could be taken for this one.
           ASSERT_TRUE(s.wait_for_prompt(kSelect)) << s.dump();
           s.type_line("A");
           if (course < 8) {
             ASSERT_TRUE(s.wait_for_text("COURSE NO " + std::to_string(course + 1))) << s.dump();
           }
         }
         ASSERT_TRUE(s.wait_for_text("終了しました")) << s.dump();
         // Sent only once the end message shows, so the key cannot be taken for an answer to an
         // earlier question.
         s.send(" ");
       },
       0,
       {kBannerText, "COURSE NO 8", "終了しました", "道 草 水"},
       ""},
      {"the course discarded",
       libraries,
       [&](PtyScreen& s, auto&) {
         at_menu(s);
         s.type_line("Q");
         type_at(s, " OK (Y/N)? ", "Y");
       },
       0,
       {kBannerText, "COURSE NO 1"},
       ""},
      {"KRSX.MAK is a folder",
       [](FaultFolder& f) {
         f.put_library_set();
         // A folder cannot be opened as a file to write. The libraries are all in place, so this
         // name is the only obstacle, and the reason must mention it.
         std::filesystem::create_directory(f.path() / "KRSX.MAK");
       },
       [&](PtyScreen& s, auto&) { type_at(s, kCountPrompt, "8"); },
       1,
       {kBannerText},
       "KRSXMAK: KRSX.MAK: "},
      {"Ctrl-C at the menu",
       libraries,
       [&](PtyScreen& s, auto&) {
         at_menu(s);
         s.send("\x03");
       },
       130,
       {kBannerText, "SELECT"},
       "KRSXMAK: interrupted"},
      {"SIGTERM at the menu",
       libraries,
       [&](PtyScreen& s, auto& kill) {
         at_menu(s);
         kill(SIGTERM);
       },
       143,
       {kBannerText, "SELECT"},
       "KRSXMAK: terminated"},
      {"SIGHUP while choosing at random",
       libraries,
       [&](PtyScreen& s, auto& kill) {
         at_menu(s);
         s.type_line("A");
         // Nothing is awaited after the "A", so how far the program has come is not fixed. The
         // heading is therefore looked for without its course number.
         kill(SIGHUP);
       },
       // The preview reaches row 24, so the reason scrolls the banner away.
       129,
       {"COURSE NO ", "AUTO = A"},
       "KRSXMAK: the terminal went away"},
  };
  for (const WayOut& way : ways) run_way_out(KRSXMAK_PATH, way);
}

}  // namespace
}  // namespace krsx::test
