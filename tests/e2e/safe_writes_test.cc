// Nothing a user owns is lost: krsxtool and the programs run as a user runs them, against hostile
// targets, a second run in the same folder, inputs without end, and library sets named in any
// case. Every case checks what the folder holds afterwards, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "console/folder_lock.h"
#include "formats/library.h"
#include "testing/process.h"

#ifdef KRSXTOOL_PATH

namespace krsx::test {
namespace {

// AddressSanitizer maps terabytes of shadow memory at start, so a limit on the address space
// only applies to builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The test of it is nested because a
// preprocessor without that macro cannot parse __has_feature(...) even behind a defined() in the
// same condition.
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Every entry of a folder: a regular file's bytes, or what else it is.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // The map orders entries by name, so two snapshots compare equal whatever order the folder is
  // listed in, and a leftover file shows up as an extra key.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Links are tested for first because is_directory() and reading both follow them: a link
    // swapped for a copy of its target would otherwise look unchanged.
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      // Only the presence of a subfolder is recorded. The iteration does not descend, so a change
      // inside one goes unnoticed by the comparisons.
      entries[name] = "folder";
    } else {
      entries[name] = read_file(entry.path());
    }
  }
  return entries;
}

// The demo's library set and its first series, with the plan of that series.
class SafeWrites : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so every test may rely on a complete
  // library set and on my.plan, the plan that rebuilds KRSX.LB0.
  void SetUp() override {
    ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
    RunResult plan = tool({"plan", "KRSX.LB0"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    write_file(dir_ / "my.plan", plan.out);
  }
  // The arguments replace whatever options.args held; the other options, such as the limits, are
  // passed through as given.
  RunResult tool(const std::vector<std::string>& args, RunOptions options = {}) {
    options.args = args;
    return run_with(dir_.path(), KRSXTOOL_PATH, "", options);
  }
  TempDir dir_;
};

TEST_F(SafeWrites, HostileTargetsAreRefusedAndNothingIsTouched) {
  fs::create_directory(dir_ / "sub");
  // A write that followed this link would change KRSXLIB.M01, and the snapshot would show it.
  fs::create_symlink("KRSXLIB.M01", dir_ / "link.mak");
  // A hard link shares its file with KRSXLIB.M06 under an unrelated name, so comparing names
  // cannot reveal that writing other.mak would overwrite a library the build reads.
  fs::create_hard_link(dir_ / "KRSXLIB.M06", dir_ / "other.mak");
  // An empty message marks a run that must succeed. The target comes last in every row, which the
  // loop relies on; krsxlib.hed checks that reserved names are matched in any case.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"build", "my.plan", ".", "-o", "KRSXLIB.M06"},
       "KRSXLIB.M06: is a file of the library maker or the course maker"},
      {{"build", "my.plan", ".", "-o", "krsxlib.hed"},
       "krsxlib.hed: is a file of the library maker or the course maker"},
      {{"build", "my.plan", ".", "-o", "KRSX.LB0"},
       "KRSX.LB0: is a file of the library maker or the course maker"},
      {{"build", "my.plan", ".", "-o", "my.plan"},
       "my.plan: is one of the files this command reads"},
      {{"build", "my.plan", ".", "-o", "other.mak"},
       "other.mak: is one of the files this command reads"},
      {{"build", "my.plan", ".", "-o", "/dev/null"},
       "/dev/null: is a device or another special file, not a regular file"},
      {{"build", "my.plan", ".", "-o", "sub"}, "sub: is a folder, not a regular file"},
      {{"build", "my.plan", ".", "-o", "link.mak"},
       "link.mak: is a symbolic link, not a regular file"},
      {{"build", "my.plan", ".", "-o", "gone/KRSX.MAK"},
       "gone/KRSX.MAK: cannot be written: its folder does not exist"},
      {{"render", "my.plan", ".", "-o", "my.plan"},
       "my.plan: is one of the files this command reads"},
      {{"render", "KRSX.LB0", "-o", "KRSX.LB0"},
       "KRSX.LB0: is a file of the library maker or the course maker"},
      {{"render", "KRSX.LB0", "-o", "KRSX.MAK"},
       "KRSX.MAK: is a file of the library maker or the course maker"},
      {{"render", "KRSXLIB.M01", "-o", "/dev/null"},
       "/dev/null: is a device or another special file"},
      {{"render", "KRSXLIB.M01", "-o", "link.png"}, ""},  // a new name beside them is fine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " -o " + c.args.back());
    const auto before = snapshot(dir_.path());
    RunResult run = tool(c.args);
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      // The picture just made is removed, so that the comparison below holds for the accepted
      // target as well: nothing else in the folder may have changed.
      fs::remove(dir_ / c.args.back());
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.out, HasSubstr(c.message));
    }
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
  // /dev/null lies outside the folder, so no snapshot covers it. Putting a finished file in its
  // place by renaming would leave a regular file here.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SafeWrites, AFailedWriteLeavesTheEarlierFileAndNoPartFile) {
  write_file(dir_ / "KRSX.MAK", "an earlier series");
  write_file(dir_ / "old.png", "an earlier picture");
  fs::create_symlink("KRSXLIB.M01", dir_ / "KRSX.MAK.part");  // where an older tool wrote first
  const auto before = snapshot(dir_.path());
  RunOptions limited;
  // The limit has to stay below the size of both the series and the picture; with a larger one the
  // runs would succeed and the failure path would not be reached.
  limited.file_size_limit = 20000;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"build", "my.plan"}, "KRSX.MAK: cannot write: File too large"},
      {{"render", "KRSX.LB0", "-o", "old.png"}, "old.png: cannot write: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = tool(c.args, limited);
    // Passing the limit raises SIGXFSZ, which by default kills the process. Only when the signal
    // is ignored or handled does the write return the error whose text is "File too large".
    EXPECT_EQ(run.status, 1) << "a file-size limit is a failed write, not SIGXFSZ";
    EXPECT_THAT(run.out, HasSubstr(c.message));
    // This covers three things at once: the earlier file keeps its bytes, the link at
    // KRSX.MAK.part is still a link, and no new name has appeared.
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
  RunResult built = tool({"build", "my.plan"});
  EXPECT_EQ(built.status, 0) << built.out;
  // Without the limit the same build goes through and replaces "an earlier series". The plan was
  // recovered from KRSX.LB0, so the result must equal that file.
  EXPECT_EQ(read_file(dir_ / "KRSX.MAK"), read_file(dir_ / "KRSX.LB0"));
  EXPECT_EQ(read_file(dir_ / "KRSXLIB.M01"), before.at("KRSXLIB.M01"))
      << "the link was not followed";
}

TEST_F(SafeWrites, OneRunInAFolderAtATime) {
  const auto before = snapshot(dir_.path());
  {
    // The lock lives until the end of this block, so every run inside the block finds the folder
    // taken while the code after it starts with the lock free.
    Result<FolderLock> held = FolderLock::take(dir_.path().string());  // another run, working here
    ASSERT_TRUE(held.ok()) << held.message();
    const std::string busy =
        "another run of KRSXLIB, KRSXMAK or krsxtool is writing in this folder";
    for (const char* program : {KRSXLIB_PATH, KRSXMAK_PATH}) {
      SCOPED_TRACE(program);
      // The answers are supplied although none should be asked for: a program that missed the lock
      // would carry on with its work and fail the checks below.
      RunResult run = run_in(dir_.path(), program, "0\n\n\n\n\n\n\n\n\n");
      EXPECT_EQ(run.status, 1);
      // The two programs report the busy folder on the error stream, while krsxtool, in the loop
      // below, reports it on standard output.
      EXPECT_THAT(run.err, HasSubstr(busy));
      EXPECT_EQ(run.out, "") << "refused before anything is shown";
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"build", "my.plan"}, {"render", "KRSX.LB0", "-o", "x.png"}, {"demo", "."}}) {
      SCOPED_TRACE(args[0]);
      RunResult run = tool(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.out, HasSubstr(busy));
    }
    EXPECT_EQ(tool({"pieces"}).status, 0) << "reading needs no lock";
    // The snapshot was taken before the lock, so equality also shows that holding the lock adds no
    // entry to the folder.
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
  // A run that dies holding the lock leaves none behind: the kernel lets it go.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The child keeps the lock while it pauses. SIGKILL then ends it without running a destructor,
    // so only the kernel can release the lock.
    Result<FolderLock> lock = FolderLock::take(dir_.path().string());
    ::pause();
    ::_exit(lock.ok() ? 0 : 1);
  }
  // The loop waits until a take fails, the sign that the child has the lock, for at most 500 tries
  // of 10 ms, about five seconds. The lock taken in the condition is a temporary, gone before the
  // sleep.
  for (int tries = 0; tries < 500 && FolderLock::take(dir_.path().string()).ok(); ++tries)
    ::usleep(10000);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // waitpid has reaped the child by now, so the build cannot meet a lock that is still being
  // released.
  RunResult after = tool({"build", "my.plan"});
  EXPECT_EQ(after.status, 0) << after.out;
}

TEST_F(SafeWrites, TheCourseMakerChecksThePlansPlaceBeforeTheDialogue) {
  fs::create_directory(dir_ / "sub");
  const auto before = snapshot(dir_.path());
  // The last two rows spell series names in other cases, so they are refused only if the check
  // ignores case.
  const struct {
    std::string plan;
    std::string message;
  } cases[] = {
      {"gone/my.plan", "--plan: 'gone/my.plan' cannot be written: its folder does not exist"},
      {"sub", "--plan: 'sub' is a folder, not a regular file"},
      {"/dev/null", "--plan: '/dev/null' is a device or another special file"},
      {"krsx.lb0", "--plan: 'krsx.lb0' is a file of the series"},
      {"Krsx.Dat", "--plan: 'Krsx.Dat' is a file of the series"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    RunOptions options;
    options.args = {"--plan", c.plan};
    // The input would carry the dialogue forward if the place were accepted, so the empty output
    // checked below shows that the refusal comes before the first prompt.
    RunResult run = run_with(dir_.path(), KRSXMAK_PATH, "16\nY\n", options);
    // A bad --plan ends the course maker with 2, unlike the refusals of krsxtool and the busy
    // folder, which end with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
}

TEST_F(SafeWrites, TheCourseMakersPlanReplacesTheEarlierOneWhole) {
  write_file(dir_ / "krsxlib.plan", "an earlier plan");
  RunOptions options;
  // The leading zeros check that the seed is read as a number: the plan must record it as 7, not
  // as it was typed.
  options.args = {"--plan", "krsxlib.plan", "--seed", "00000000007"};
  // After the two opening answers come eight A's, one for each course, each leaving the rest of
  // that course to the random choice. The empty line answers the end of the run.
  RunResult run = run_with(dir_.path(), KRSXMAK_PATH, "16\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n", options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string plan = read_file(dir_ / "krsxlib.plan");
  EXPECT_THAT(plan, HasSubstr("# AUTO drew with --seed 7\n"));
  for (const auto& [name, bytes] : snapshot(dir_.path()))
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  // The output gets a name of its own, so that KRSX.MAK, written by the course maker in the same
  // run as the plan, is still there to compare with.
  RunResult built = tool({"build", "krsxlib.plan", ".", "-o", "again.mak"});
  EXPECT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(read_file(dir_ / "again.mak"), read_file(dir_ / "KRSX.MAK"));

  // Without AUTO the seed drew nothing, and the plan does not claim it did.
  options.args = {"--plan", "krsxlib.plan", "--seed", "7"};
  std::string every_first_piece = "16\nY\n";
  // Y takes the candidate on show, so no piece is left to the random choice.
  for (int piece = 0; piece < 80; ++piece) every_first_piece += "Y\n";
  run = run_with(dir_.path(), KRSXMAK_PATH, every_first_piece + "\n", options);
  ASSERT_EQ(run.status, 0) << run.err;
  // The plan of the first run held "--seed 7" under this same name, so the check also fails if the
  // second run did not replace it.
  EXPECT_THAT(read_file(dir_ / "krsxlib.plan"), ::testing::Not(HasSubstr("--seed")));
}

TEST_F(SafeWrites, InputsWithoutEndAreReadWithinALimit) {
  // 3 * 1024 * 1024 is 3145728, the size that the message for big.plan must name.
  write_file(dir_ / "big.plan", std::string(3 * 1024 * 1024, 'x'));
  std::string lines;
  // 500000 lines of two bytes make 1000000 bytes, under the 1048576 a plan may hold, so the size
  // check lets the file through and every line is examined. The expected "499900 more" leaves 100
  // faults listed one by one.
  for (int line = 0; line < 500000; ++line) lines += "x\n";
  write_file(dir_ / "lines.plan", lines);  // a plan of the most size, a fault on every line
  // The loop stops at 147525 markers of 8 bytes, 1180200 in all: one more would pass the limit of
  // 1180206, and the file would be refused for its size instead of being searched for sections.
  std::string markers;
  while (markers.size() + 8 <= 1180206) markers += "krsx.md1";  // a series of empty sections
  write_file(dir_ / "markers.dat", markers);
  RunOptions bounded;
  // With 256 MiB of address space, a run that collected its input or its faults without bound
  // would fail to allocate. Where the limit cannot be set, the status and the message are still
  // checked.
  if (kAddressSpaceCanBeLimited) bounded.address_space_limit = 256LL * 1024 * 1024;
  // The end of /dev/zero never comes, so its message can only say "more than"; big.plan is a
  // regular file with a size, and that size is named.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"build", "/dev/zero"},
       "/dev/zero: holds more than 1048576 bytes, the most a course plan can hold"},
      {{"info", "/dev/zero"},
       "/dev/zero: offset 0: holds more than 1180206 bytes, the most a series file can hold"},
      {{"plan", "/dev/zero"}, "/dev/zero: holds more than 1180206 bytes"},
      {{"render", "/dev/zero", "-o", "z.png"},
       "/dev/zero: offset 0: holds more than 1180206 bytes"},
      {{"build", "big.plan"},
       "big.plan: is 3145728 bytes, more than the 1048576 bytes a course plan can hold"},
      {{"build", "lines.plan"}, "lines.plan: and 499900 more faults"},
      {{"info", "markers.dat"}, "markers.dat: and 294964 more problems"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult run = tool(c.args, bounded);
    EXPECT_EQ(run.status, 1) << "ended cleanly, with no allocation failure";
    // The commands do not all report on the same stream, so the message is looked for in both.
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << "missing: " << c.message;
  }
}

TEST_F(SafeWrites, TheCausesAreNamed) {
  fs::create_directory(dir_ / "a folder");
  // A link that points to itself makes opening it fail with the system's error for too many levels
  // of links, not with "not found".
  fs::create_symlink("loop", dir_ / "loop");
  // The whole output is compared line by line, so a second fault, a different count or an extra
  // line fails the case.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"build", "a folder"}, {"a folder: is a folder, not a file", "1 fault: nothing written"}},
      {{"build", "my.plan", "missing", "-o", "out.mak"},
       {"missing: the folder does not exist", "1 fault: nothing written"}},
      {{"build", "loop"},
       {"loop: cannot be read: Too many levels of symbolic links", "1 fault: nothing written"}},
      {{"info", "."}, {".: offset 0: is a folder, not a file", ".: 1 problem"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult run = tool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.out), c.lines);
  }
  RunResult plan = tool({"plan", "a folder"});
  // plan reports its faults on the error stream, as its standard output is for the plan; pieces
  // reports them on standard output.
  EXPECT_EQ(plan.err, "a folder: is a folder, not a file\n");
  RunResult pieces = tool({"pieces", "missing"});
  EXPECT_EQ(pieces.out, "missing: the folder does not exist\n");

  fs::remove(dir_ / "KRSXLIB.M03");
  // A folder under a library's name gives a fault that must also say which course and position
  // need the file. Other pieces may be missed too, so only this line is required among the others.
  fs::create_directory(dir_ / "KRSXLIB.M03");
  RunResult build = tool({"build", "my.plan"});
  EXPECT_THAT(
      lines_of(build.out),
      ::testing::Contains(
          "KRSXLIB.M03: is a folder, not a file; course 3, position 1 takes M03-0 from it"));
}

TEST_F(SafeWrites, LibraryFilesAreFoundWhateverTheCaseOfTheirNames) {
  // The loop runs over a finished snapshot, so renaming files does not disturb a folder listing in
  // progress.
  for (const auto& [name, bytes] : snapshot(dir_.path())) {
    // my.plan keeps its name, and its text keeps the upper-case library names, which must now lead
    // to lower-case files.
    if (!name.starts_with("KRSX")) continue;
    std::string lower = name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(dir_ / name, dir_ / lower);
  }
  RunResult plan = tool({"plan", "krsx.lb0"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  // The comparison starts at the first line break, so the first line may differ while all the rest
  // must match.
  EXPECT_EQ(plan.out.substr(plan.out.find('\n')),
            read_file(dir_ / "my.plan").substr(read_file(dir_ / "my.plan").find('\n')));
  RunResult built = tool({"build", "my.plan", ".", "-o", "again.mak"});
  EXPECT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(read_file(dir_ / "again.mak"), read_file(dir_ / "krsx.lb0"));
  EXPECT_EQ(tool({"render", "my.plan", "-o", "my.png"}).status, 0);
  RunResult pieces = tool({"pieces"});
  EXPECT_EQ(pieces.status, 0) << pieces.out;
  EXPECT_THAT(pieces.out, HasSubstr("start pieces that lead to a complete course: 16 of 16\n"));
  EXPECT_EQ(tool({"info", "KRSX.LB0", "KRSXLIB.M16"}).status, 0)
      << "a name given in another case is found too";
}

// The new file a killed build left beside its target goes with the next write there; one of a
// process that runs, and one of another name, stay.
TEST_F(SafeWrites, AKilledRunsNewFileIsRemovedByTheNextWrite) {
  // The child exits at once and is reaped, which yields a process number that was real but no
  // longer belongs to a running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string dead = "again.mak.part-" + std::to_string(child);
  // This test's own number stands for a run still at work, since the test is alive while the build
  // looks at the file.
  const std::string alive = "again.mak.part-" + std::to_string(::getpid());
  write_file(dir_ / dead, "half a series");
  write_file(dir_ / alive, "another run's");
  // The process is dead here too, but the file belongs to another target, so a build of again.mak
  // has to leave it alone.
  write_file(dir_ / ("other.mak.part-" + std::to_string(child)), "not this target's");
  RunResult built = tool({"build", "my.plan", ".", "-o", "again.mak"});
  EXPECT_EQ(built.status, 0) << built.out;
  EXPECT_THAT(lines_of(built.out),
              ::testing::Contains("again.mak: removed " + dead +
                                  ", an unfinished again.mak that a run which ended without "
                                  "tidying up (process " +
                                  std::to_string(child) + ") left behind"));
  EXPECT_FALSE(fs::exists(dir_ / dead));
  EXPECT_TRUE(fs::exists(dir_ / alive));
  EXPECT_TRUE(fs::exists(dir_ / ("other.mak.part-" + std::to_string(child))));
}

// Of two names that differ only in case, build and plan read the one in upper case, as the
// programs do, and say that the other is there.
TEST_F(SafeWrites, NamesThatDifferOnlyInCaseAreNoted) {
  const std::string m03 = read_file(dir_ / "KRSXLIB.M03");
  // The contents are no library, so a build that read this file instead of KRSXLIB.M03 could not
  // give the series expected below.
  write_file(dir_ / "krsxlib.m03", "another file");
  const std::string note =
      "note: KRSXLIB.M03 was read; krsxlib.m03 is there too, differing only in case, and was "
      "left alone";
  RunResult built = tool({"build", "my.plan", ".", "-o", "again.mak"});
  EXPECT_EQ(built.status, 0) << built.out;
  EXPECT_THAT(lines_of(built.out), ::testing::Contains(note));
  EXPECT_EQ(read_file(dir_ / "again.mak"), read_file(dir_ / "KRSX.LB0"));
  RunResult plan = tool({"plan", "KRSX.LB0"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  // build prints the note on standard output, but plan sends it to the error stream, so that the
  // plan it prints stays usable as a file.
  EXPECT_THAT(lines_of(plan.err), ::testing::Contains(note));
  EXPECT_EQ(read_file(dir_ / "KRSXLIB.M03"), m03);
}

// krsxtool plan gives a plan only when it makes the series again, byte for byte.
TEST_F(SafeWrites, PlanRecoveryChecksItself) {
  const std::string series = read_file(dir_ / "KRSX.LB0");
  const std::size_t md2 = series.find("krsx.md2");
  ASSERT_NE(md2, std::string::npos);
  std::string wrong_length = series;
  // Byte 18 counted from the marker lies in the section's data length field. Adding one changes
  // that byte and leaves the file's size and everything else as it was.
  wrong_length[md2 + 18] = static_cast<char>(wrong_length[md2 + 18] + 1);
  // The three extra bytes begin at offset series.size(), the first position past what the plan
  // builds, and that is the offset the message must give.
  write_file(dir_ / "trailing.mak", series + "XYZ");
  write_file(dir_ / "length.mak", wrong_length);
  const struct {
    const char* file;
    std::string problem;
  } cases[] = {
      {"trailing.mak",
       "trailing.mak: offset " + std::to_string(series.size()) +
           ": the series goes on for 3 bytes after the end of what the plan builds"},
      {"length.mak", "length.mak: offset " + std::to_string(md2 + 18) +
                         ": the series differs here from what the plan builds (course 2, section "
                         "krsx.md2, byte 18 "
                         "(its data length field)): the plan would not make this series again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RunResult plan = tool({"plan", c.file});
    EXPECT_EQ(plan.status, 1);
    EXPECT_EQ(plan.out, "") << "no plan that builds another series";
    EXPECT_EQ(lines_of(plan.err),
              (std::vector<std::string>{
                  c.problem,
                  std::string(c.file) + ": no plan printed (--anyway prints it all the same)"}));
    RunResult anyway = tool({"plan", "--anyway", c.file});
    // --anyway prints the plan but does not turn the failed check into a success, so a script can
    // still tell from the status.
    EXPECT_EQ(anyway.status, 1);
    // Neither kind of damage touches the pieces themselves, so after its first line the plan
    // matches that of the undamaged series.
    EXPECT_EQ(anyway.out.substr(anyway.out.find('\n')),
              read_file(dir_ / "my.plan").substr(read_file(dir_ / "my.plan").find('\n')));
  }

  // Shuffled course sections: the library maker converts them, but a plan builds them in order.
  RunResult shuffled =
      run_in(dir_.path(), KRSXGEN_PATH, "", {"--seed", "4", "--damage", "shuffle", "shuffled"});
  ASSERT_EQ(shuffled.status, 0) << shuffled.err;
  // The conversion gets a folder of its own, so the libraries it writes do not replace the demo's.
  TempDir converted;
  fs::copy_file(dir_ / "shuffled", converted / "KRSX.LB0");
  ASSERT_EQ(run_in(converted.path(), KRSXLIB_PATH, "0\n\n\n\n\n\n\n\n\n").status, 0);
  RunResult plan = run_in(converted.path(), KRSXTOOL_PATH, "", {"plan", "KRSX.LB0"});
  EXPECT_EQ(plan.status, 1);
  EXPECT_THAT(plan.err, HasSubstr("the plan would not make this series again"));
}

// Two libraries with the same pieces, but in the first one an exit code that leads nowhere: the
// first match in library order is a dead end, and the search goes back to take the other.
TEST_F(SafeWrites, PlanRecoveryTriesEveryMatch) {
  // The courses of KRSX.LB1 (libraries 9 to 16) after the demo's header file.
  RunResult lb1 = tool({"plan", "--anyway", "KRSX.LB1"});
  // The status of the plan run is not checked, since --anyway may print a plan and still end with
  // 1; the build below shows whether the plan is usable.
  write_file(dir_ / "lb1.plan", lb1.out);
  ASSERT_EQ(tool({"build", "lb1.plan", ".", "-o", "lb1.mak"}).status, 0);
  std::string copy = read_file(dir_ / "KRSXLIB.M12");  // course 4 of KRSX.LB1
  std::optional<int> edited;
  for (int piece = 1; piece <= 7 && !edited; ++piece) {
    // A piece's entry code is the first three characters of its record and its exit code the next
    // three. For piece 1, the entry is read from record 2 and the exit of record 1 is rewritten.
    const std::size_t next_entry = library::kPieceStride * static_cast<std::size_t>(piece + 1);
    const std::string entry = copy.substr(next_entry, 3);
    if (entry == "000") continue;
    std::string exit = entry;  // closed wherever the next piece is open: they do not connect
    // Every lane is flipped, so entry 010 gives exit 101 and the two agree in no lane.
    for (char& lane : exit) lane = lane == '0' ? '1' : '0';
    copy.replace(library::kPieceStride * static_cast<std::size_t>(piece) + 3, 3, exit);
    // Setting this ends the loop, so exactly one exit is changed and the other pieces of the copy
    // still match both libraries.
    edited = piece;
  }
  ASSERT_TRUE(edited.has_value());
  write_file(dir_ / "KRSXLIB.M05", copy);  // not used by lb1.mak, and before M12 in library order
  RunResult plan = tool({"plan", "lb1.mak"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  // Naming M12 for the edited piece shows that the search gave up its match in M05. The spaces on
  // both sides keep a longer piece number from matching.
  EXPECT_THAT(plan.out, HasSubstr(" M12-" + std::to_string(*edited) + " "));
  write_file(dir_ / "again.plan", plan.out);
  ASSERT_EQ(tool({"build", "again.plan", ".", "-o", "again.mak"}).status, 0);
  EXPECT_EQ(read_file(dir_ / "again.mak"), read_file(dir_ / "lb1.mak"));
}

// A series cut inside a grid, converted under a file-size limit that the library file reaches
// first: the failed write is what the run reports, as it would be were every write sent at once.
TEST(LibraryMakerWrites, TheFailureThatCameFirstIsReported) {
  // The fixture is not used here: the final list of names must hold nothing but the input and what
  // this conversion leaves.
  TempDir dir;
  ASSERT_EQ(run_in(dir.path(), KRSXGEN_PATH, "",
                   {"--seed", "9", "--damage", "truncate=vd1:200", "KRSX.LB0"})
                .status,
            0);
  RunOptions limited;
  limited.file_size_limit = 15000;
  RunResult run = run_with(dir.path(), KRSXLIB_PATH, "0\n\n", limited);
  EXPECT_EQ(run.status, 1);
  // The whole error text is compared, so a further message about the series being cut short would
  // fail the test.
  EXPECT_EQ(run.err, "KRSXLIB: KRSXLIB.M01: cannot write: File too large\n");
  // The header file, finished before the limit was met, stays; the library whose write failed is
  // absent, and so is any partial file.
  EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED"}));
}

}  // namespace
}  // namespace krsx::test

#endif
