// Which stream each thing goes to, as a script relies on it: a command's result (a report, a
// table, a picture's size, a plan, the files written) on standard output, every diagnostic (a
// fault in a file, a refusal, an I/O failure, a usage error) on standard error, for every
// krsxtool command and both programs; each case runs a command with a fault and checks both
// streams whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generator/damage.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/process.h"

#if defined(KRSXTOOL_PATH) && defined(KRSXLIB_PATH) && defined(KRSXMAK_PATH)

namespace krsx::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

struct StreamCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::vector<std::string> errors;  // the lines of standard error, each by its beginning
  std::string report;               // what standard output holds ("" for nothing at all)
};

const std::string kDamage = "KRSX.LB3: offset ";

// clang-format off
const StreamCase kCases[] = {
    {"info of a damaged series", KRSXTOOL_PATH, {"info", "KRSX.LB3"}, "", 1,
     {kDamage}, "  section    offset  length field  data length  grid\n"},
    {"info of a file that is not there", KRSXTOOL_PATH, {"info", "missing.bin"}, "", 1,
     {"missing.bin: offset 0: cannot be read: No such file or directory"}, "missing.bin: 1 problem\n"},
    {"info of several files", KRSXTOOL_PATH, {"info", "KRSX.LB0", "notes.txt"}, "", 1,
     {"notes.txt: offset 0: neither a series data file nor a library file"}, "KRSX.LB0: sound\n"},
    {"info as JSON", KRSXTOOL_PATH, {"info", "--json", "KRSX.LB3"}, "", 1,
     {kDamage}, "\"sound\": false\n}\n"},
    {"render of a damaged series", KRSXTOOL_PATH, {"render", "KRSX.LB3", "-o", "damaged.png"}, "", 1,
     {kDamage}, "damaged.png: 500 x 1048 pixels, series file KRSX.LB3 (with problems)\n"},
    {"render of a text", KRSXTOOL_PATH, {"render", "notes.txt", "-o", "notes.png"}, "", 1,
     {"notes.txt: offset 0: neither", "notes.txt: nothing to draw"}, ""},
    {"render onto a program's file", KRSXTOOL_PATH, {"render", "KRSX.LB0", "-o", "KRSX.MAK"}, "", 1,
     {"KRSX.MAK: is a file of the library maker or the course maker"}, ""},
    {"render of a plan with a fault", KRSXTOOL_PATH, {"render", "short.plan", "-o", "plan.png"}, "", 1,
     {"short.plan: course 1: no line gives this course", "1 fault: nothing drawn"}, ""},
    {"pieces without a header file", KRSXTOOL_PATH, {"pieces", "headless"}, "", 1,
     {"KRSXLIB.HED: offset 0: missing: the course maker stops at its start"},
     "start pieces that lead to a complete course: 16 of 16\n"},
    {"pieces of a folder that is not there", KRSXTOOL_PATH, {"pieces", "nowhere"}, "", 1,
     {"nowhere: the folder does not exist"}, ""},
    {"demo over the user's files", KRSXTOOL_PATH, {"demo", "users"}, "", 1,
     {"users/KRSX.LB0: already there and not the demo's", "move those files away"}, ""},
    {"build of a plan with a fault", KRSXTOOL_PATH, {"build", "short.plan", ".", "-o", "x.mak"}, "", 1,
     {"short.plan: course 1: no line gives this course", "1 fault: nothing written"}, ""},
    {"build as JSON", KRSXTOOL_PATH, {"build", "--json", "missing.plan", ".", "-o", "x.mak"}, "", 1,
     {"missing.plan: cannot be read"}, "\"written\": false"},
    {"plan of a library file", KRSXTOOL_PATH, {"plan", "KRSXLIB.M01"}, "", 1,
     {"KRSXLIB.M01: not a series data file but a library file"}, ""},
    {"disk list of a file that is no image", KRSXTOOL_PATH, {"disk", "list", "notes.txt"}, "", 1,
     {"notes.txt: the image is "}, ""},
    {"disk get from a file that is no image", KRSXTOOL_PATH, {"disk", "get", "notes.txt", "KRSX.DAT"}, "", 1,
     {"notes.txt: the image is "}, ""},
    {"a usage error", KRSXTOOL_PATH, {"pieces", "--count", "81"}, "", 2,
     {"krsxtool pieces: --count needs a number from 1 to 80", "usage: krsxtool pieces",
      "Run krsxtool pieces --help for more."}, ""},
    {"an unknown command", KRSXTOOL_PATH, {"frobnicate"}, "", 2,
     {"krsxtool: unknown command frobnicate", "usage: krsxtool COMMAND",
      "Run krsxtool --help for more."}, ""},
    {"the library maker's usage error", KRSXLIB_PATH, {"-x"}, "", 2,
     {"KRSXLIB: ", "Try 'KRSXLIB --help'."}, ""},
    {"the library maker's input ended", KRSXLIB_PATH, {}, "9\n", 1,
     {"KRSXLIB: the input ended before the run was finished"}, "KRSX.LB9"},
    {"the course maker's input ended", KRSXMAK_PATH, {}, "", 1,
     {"KRSXMAK: the input ended before the run was finished"}, " COURSE MAKER KRSXMAK.EXE"},
};
// clang-format on

// The series and the library set of the demo, a damaged series, a text, a plan without course 1,
// the library files without a header file, and a folder of the user's own series: one folder for
// every case, whose files no case changes.
void set_up(const std::filesystem::path& dir) {
  const RunResult demo = run_in(dir, KRSXTOOL_PATH, "", {"demo", "--libraries", "."});
  ASSERT_EQ(demo.status, 0) << demo.err;
  generator::Damage damage;
  ASSERT_TRUE(generator::add_damage(damage, "wrong-length=md1"));
  write_file(dir / "KRSX.LB3", generator::encode(generator::make_series(1, damage), damage).bytes);
  write_file(dir / "notes.txt", "just some text\n");
  std::string plan;
  const RunResult made = run_in(dir, KRSXTOOL_PATH, "", {"plan", "KRSX.LB0"});
  for (const std::string& line : lines_of(made.out))
    if (line.starts_with("course ") && !line.starts_with("course 1:")) plan += line + "\n";
  write_file(dir / "short.plan", plan);
  std::filesystem::create_directory(dir / "headless");
  for (const std::string& name : file_names(dir))
    if (name.starts_with("KRSXLIB.M"))
      std::filesystem::copy_file(dir / name, dir / "headless" / name);
  std::filesystem::create_directory(dir / "users");
  write_file(dir / "users" / "KRSX.LB0", "the user's own series\n");
}

TEST(OutputStreams, ResultOnStandardOutputDiagnosticsOnStandardError) {
  TempDir folder;
  ASSERT_NO_FATAL_FAILURE(set_up(folder.path()));
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_in(folder.path(), c.program, c.input, c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    std::vector<Matcher<std::string>> errors;
    for (const std::string& line : c.errors) errors.push_back(StartsWith(line));
    EXPECT_THAT(lines_of(run.err), ElementsAreArray(errors)) << run.err;
    if (c.report.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_THAT(run.out, HasSubstr(c.report));
    }
    // Nothing said on standard error is said again on standard output.
    for (const std::string& line : lines_of(run.err)) EXPECT_THAT(run.out, Not(HasSubstr(line)));
  }
}

}  // namespace
}  // namespace krsx::test

#endif
