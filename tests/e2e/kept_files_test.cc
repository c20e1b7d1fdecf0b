// What a user's folder holds after runs that go wrong: a series cut short or of another kind, a
// course without its sections, a run that stops at the "create anew?" question, names that are
// links or FIFOs, two names that differ only in case, a plan name too long for the new file
// beside it, and the new files a killed run left. Each case runs the built program in a pipe
// and checks the status, standard error and every file of the folder byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/faults_fixture.h"

namespace krsx::test {
namespace {

struct KeptCase {
  const char* name;
  std::function<void(FaultFolder&)> set_up;  // the folder, and the files expected to remain
  std::string answers;
  int status;
  std::vector<std::string> message;  // parts of standard error
  std::vector<std::string> args = {};
};

void run_case(const std::string& program, const KeptCase& c) {
  SCOPED_TRACE(c.name);
  FaultFolder folder;
  c.set_up(folder);
  RunOptions options;
  options.args = c.args;
  const RunResult result = run_with(folder.path(), program, c.answers, options);
  EXPECT_EQ(result.status, c.status) << result.err;
  for (const std::string& part : c.message)
    EXPECT_NE(result.err.find(part), std::string::npos) << "standard error: " << result.err;
  if (c.message.empty()) {
    EXPECT_EQ(result.err, "");
  }
  folder.check_files();
}

// A process number that no process has: a child's, once it is reaped.
int gone_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<int>(child);
}

TEST(KeptFiles, TheLibraryMakerRefusesASeriesThatIsNotWhole) {
  const KeptCase cases[] = {
      {"cut in its lgo section",
       [](FaultFolder& f) {
         f.put("KRSX.LB0", f.series().file.bytes.substr(0, 700));
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSXLIB: KRSX.LB0: cut short before its courses begin: it ends in its first section, "
        "\"krsx.lgo\"; nothing was written"}},
      {"cut in its bgm section",
       [](FaultFolder& f) {
         const std::string header = f.series().header_file();
         f.put("KRSX.LB0", header.substr(0, header.size() - 1));
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSX.LB0: cut short before its courses begin: it ends in its section \"krsx.bgm\""}},
      {"a header file renamed",
       [](FaultFolder& f) {
         f.put("KRSX.LB0", f.series().header_file());
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSX.LB0: cut short before its courses begin"}},
      {"not a series",
       [](FaultFolder& f) {
         f.put("KRSX.LB0", std::string(3000, 'x') + "krsx.lgo");
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSX.LB0: not a series file: it does not begin with the section \"krsx.lgo\"; nothing "
        "was written"}},
      {"no bgm after the lgo section",
       [](FaultFolder& f) {
         std::string bytes = f.series().file.bytes;
         bytes.replace(bytes.find("krsx.bgm"), 8, "krsx.md9");
         f.put("KRSX.LB0", bytes);
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSX.LB0: not a series file: the section after \"krsx.lgo\" is not \"krsx.bgm\""}},
  };
  for (const KeptCase& c : cases) run_case(KRSXLIB_PATH, c);
}

// A course without its map section is reported and passed over; its earlier library file stays.
TEST(KeptFiles, ACourseWithoutItsSectionKeepsItsEarlierLibrary) {
  generator::Damage damage;
  damage.missing = {generator::SectionRef::map(2)};
  FaultFolder folder(7, damage);
  folder.put_series();
  folder.put_earlier_libraries();
  folder.expect(std::string(library::kHeaderFileName), folder.series().header_file());
  for (int course : {1, 3, 4, 5, 6, 7, 8})
    folder.expect(library::file_name(course), folder.series().library_file(course));
  const RunResult result = run_with(folder.path(), KRSXLIB_PATH, convert_all_answers(), {});
  EXPECT_EQ(result.status, 0) << result.err;
  folder.check_files();  // KRSXLIB.M02 is still "earlier library 2"
}

TEST(KeptFiles, TheCourseMakerLeavesNoFileFromItsQuestions) {
  const KeptCase cases[] = {
      {"input ends at the question",
       [](FaultFolder& f) { f.put_library_set(); },
       "8\n",
       1,
       {"KRSXMAK: "}},
      {"Q at the question", [](FaultFolder& f) { f.put_library_set(); }, "8\nQ\n", 0, {}},
      {"N, then 0", [](FaultFolder& f) { f.put_library_set(); }, "8\nN\n0\n", 0, {}},
      {"Y without KRSXLIB.HED keeps the earlier series",
       [](FaultFolder& f) {
         f.put_library_set();
         f.gone("KRSXLIB.HED");
         std::filesystem::remove(f.path() / "KRSXLIB.HED");
         f.put("KRSX.MAK", "an earlier series");
       },
       "8\nY\n\n",
       0,
       {"no KRSXLIB.HED here"}},
      {"quit in the search keeps the earlier series",
       [](FaultFolder& f) {
         f.put_library_set();
         f.put("KRSX.MAK", "an earlier series");
       },
       "8\nY\nQ\nY\n",
       0,
       {}},
  };
  for (const KeptCase& c : cases) run_case(KRSXMAK_PATH, c);
}

// Links, FIFOs and folders under the programs' names are refused before anything is written,
// and a FIFO nobody writes to does not hold the run.
TEST(KeptFiles, NamesThatAreNoRegularFileAreRefused) {
  const KeptCase library_maker[] = {
      {"a read-only FIFO as the series",
       [](FaultFolder& f) {
         ASSERT_EQ(::mkfifo((f.path() / "KRSX.LB0").c_str(), 0444), 0);
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       1,
       {"KRSXLIB: KRSX.LB0: is a FIFO, not a regular file: it is not read"}},
      {"a dangling link as a library file",
       [](FaultFolder& f) {
         f.put_series();
         std::filesystem::create_symlink("../game/KRSX.DAT", f.path() / "KRSXLIB.M03");
       },
       convert_all_answers(),
       1,
       {"KRSXLIB: KRSXLIB.M03: is a symbolic link, not a regular file: nothing is written over "
        "it"}},
  };
  for (const KeptCase& c : library_maker) run_case(KRSXLIB_PATH, c);
  const KeptCase course_maker[] = {
      {"a dangling link as the series",
       [](FaultFolder& f) {
         f.put_library_set();
         std::filesystem::create_symlink("../game/KRSX.DAT", f.path() / "KRSX.MAK");
       },
       auto_series_answers(),
       1,
       {"KRSXMAK: KRSX.MAK: is a symbolic link, not a regular file"}},
      {"a folder as a library file",
       [](FaultFolder& f) {
         f.put_library_set();
         std::filesystem::create_directory(f.path() / "KRSXLIB.M09");
       },
       auto_series_answers(),
       1,
       {"KRSXMAK: KRSXLIB.M09: is a folder, not a regular file: it is not read"}},
  };
  for (const KeptCase& c : course_maker) run_case(KRSXMAK_PATH, c);
}

// Of two names that differ only in case the one in upper case is read, and the run says so.
TEST(KeptFiles, TwoNamesThatDifferOnlyInCase) {
  FaultFolder folder;
  FaultFolder other(8);
  folder.put_series();
  folder.put("krsx.LB0", other.series().file.bytes);
  folder.expect_converted(8);
  const RunResult result = run_with(folder.path(), KRSXLIB_PATH, convert_all_answers(), {});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "KRSXLIB: KRSX.LB0 was read; krsx.LB0 is there too, differing only in case, and was "
            "left alone\n");
  folder.check_files();
}

TEST(KeptFiles, PlanNamesAreCheckedBeforeTheRun) {
  const KeptCase cases[] = {
      {"too long for the new file beside it",
       [](FaultFolder& f) { f.put_library_set(); },
       auto_series_answers(),
       2,
       {"--plan: '" + std::string(245, 'p') + "' is too long a name"},
       {"--plan", std::string(245, 'p')}},
      {"given twice",
       [](FaultFolder& f) { f.put_library_set(); },
       auto_series_answers(),
       2,
       {"KRSXMAK: --plan is given twice; a run writes one plan"},
       {"--plan", "a.plan", "--plan", "b.plan"}},
  };
  for (const KeptCase& c : cases) run_case(KRSXMAK_PATH, c);
}

// The new files of a run that was killed are removed by the next run, which says so; those of
// a process that still runs, and names that are not the programs', stay.
TEST(KeptFiles, AKilledRunsNewFilesAreRemoved) {
  FaultFolder folder;
  folder.put_series();
  const std::string dead = std::to_string(gone_pid());
  const std::string alive = std::to_string(::getpid());
  folder.put("KRSXLIB.M01.part-" + dead, "half a library");
  folder.put("KRSXLIB.M02.part-" + alive, "another run's");
  folder.put("notes.txt.part-" + dead, "the user's");
  folder.gone("KRSXLIB.M01.part-" + dead);
  folder.expect_converted(8);
  const RunResult result = run_with(folder.path(), KRSXLIB_PATH, convert_all_answers(), {});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "KRSXLIB: removed KRSXLIB.M01.part-" + dead +
                            ", an unfinished KRSXLIB.M01 that a run which ended without tidying "
                            "up (process " +
                            dead + ") left behind\n");
  folder.check_files();
}

}  // namespace
}  // namespace krsx::test
