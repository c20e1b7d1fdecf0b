// Both programs' command lines, run as a user does: the options that only choose the front end,
// and the usage errors that must stop a run before it shows or touches anything.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/version.h"
#include "testing/process.h"

namespace krsx::test {
namespace {

// Each test below loops over both programs and gives each a new temporary folder, so files left
// behind can be checked and one program's run cannot affect the other's.
struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {{"KRSXMAK", KRSXMAK_PATH}, {"KRSXLIB", KRSXLIB_PATH}};

TEST(ProgramCommandLineTest, HelpAndVersionPrintAndEndWithoutTouchingFiles) {
  for (const Program& program : kPrograms) {
    TempDir folder;
    RunResult help = run_in(folder.path(), program.path, "", {"--help"});
    EXPECT_EQ(help.status, 0) << program.name;
    // rfind from position 0 can match only at the very start, so this is a prefix test: the help
    // must open with "Usage: KRSXMAK" or "Usage: KRSXLIB".
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program.name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--display=window"), std::string::npos);
    EXPECT_EQ(help.err, "");
    RunResult version = run_in(folder.path(), program.path, "", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(program.name) + " " + kVersion + "\n");
    // Checked after both runs, so it covers --help and --version together.
    EXPECT_TRUE(file_names(folder.path()).empty()) << program.name;
  }
}

TEST(ProgramCommandLineTest, UsageErrorsEndWithStatus2BeforeTheDialogue) {
  // The last case pairs an option that is accepted on its own with a stray argument, which must
  // still be refused.
  const std::vector<std::vector<std::string>> cases = {
      {"--display=colour"}, {"--graphics=photo"}, {"-x"}, {"KRSX.MAK"}, {"--display=plain", "y"},
  };
  for (const Program& program : kPrograms) {
    for (const auto& arguments : cases) {
      TempDir folder;
      // The input holds answers, so a program that went on into its dialogue would have something
      // to read.
      RunResult run = run_in(folder.path(), program.path, "8\nY\n", arguments);
      EXPECT_EQ(run.status, 2) << program.name << " " << arguments[0];
      EXPECT_EQ(run.out, "") << program.name << " " << arguments[0];
      EXPECT_NE(run.err.find(std::string(program.name) + ": "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
      EXPECT_TRUE(file_names(folder.path()).empty()) << program.name << " " << arguments[0];
    }
  }
}

TEST(ProgramCommandLineTest, PlainDisplayGivesTheSameTranscriptAsAPipe) {
  for (const Program& program : kPrograms) {
    // Separate folders keep files from the first run out of the second.
    TempDir a, b;
    RunResult chosen = run_in(a.path(), program.path, "0\n", {"--display=plain"});
    RunResult automatic = run_in(b.path(), program.path, "0\n");
    EXPECT_EQ(chosen.status, automatic.status) << program.name;
    EXPECT_EQ(chosen.out, automatic.out) << program.name;
    // Two empty transcripts would also compare equal.
    EXPECT_FALSE(chosen.out.empty());
  }
}

TEST(ProgramCommandLineTest, TerminalDisplayOnAPipeIsAUsageError) {
  for (const Program& program : kPrograms) {
    TempDir folder;
    RunResult run = run_in(folder.path(), program.path, "0\n", {"--display=terminal"});
    EXPECT_EQ(run.status, 2) << program.name;
    // Other usage errors end with status 2 as well; the message tells this one apart.
    EXPECT_NE(run.err.find("not a terminal"), std::string::npos) << run.err;
  }
}

// Without a display to open the window on, the run fails at once and says why.
TEST(ProgramCommandLineTest, WindowThatCannotOpenFailsWithTheReason) {
  // The child process inherits this variable, and SDL cannot start with an unknown driver, even on
  // a machine with a display.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  for (const Program& program : kPrograms) {
    TempDir folder;
    RunResult run = run_in(folder.path(), program.path, "0\n", {"--display=window"});
    EXPECT_NE(run.status, 0) << program.name;
    EXPECT_NE(run.err.find("window"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(file_names(folder.path()).empty());
  }
  // EXPECT checks do not leave the test early, so this runs even after a failed one.
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace krsx::test
