// Both programs when the file system refuses them: a full disk (a file-size limit), a read-only
// folder, a folder where an output file should be, an output file that cannot be changed or
// deleted, and a series file that is a folder. CI runs as root, where file permissions stop
// nothing, so each case is made real by the kernel: RLIMIT_FSIZE, a read-only bind mount in a
// private mount namespace, a file bind-mounted onto itself (it cannot be deleted), the
// immutable attribute.
//
// For each case: the status, the message on standard error naming the file and the cause, and
// every file that remains with its bytes. Files of an earlier run stay as they were unless the
// dialogue had asked to replace them and the new ones are whole; an output file the run had not
// finished is gone, and the earlier file of its name stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/faults_fixture.h"

namespace krsx::test {
namespace {

struct FileFault {
  const char* name;
  std::function<void(FaultFolder&)> set_up;  // the folder and the files expected to remain
  std::string answers;
  RunOptions options;
  int status;
  std::vector<std::string> message;  // parts of standard error: the file and the cause
};

void run_fault(const std::string& program, const FileFault& fault) {
  SCOPED_TRACE(fault.name);
  FaultFolder folder;
  fault.set_up(folder);
  RunResult result = run_with(folder.path(), program, fault.answers, fault.options);
  EXPECT_EQ(result.status, fault.status) << result.err;
  for (const std::string& part : fault.message)
    EXPECT_NE(result.err.find(part), std::string::npos) << "standard error: " << result.err;
  folder.check_files();
}

RunOptions size_limit(long long bytes) {
  RunOptions options;
  options.file_size_limit = bytes;
  return options;
}

TEST(LibraryMakerFileFaults, DiskFullWhileWriting) {
  const FileFault faults[] = {
      // The header file is the first file written: it is never whole, so the earlier one stays,
      // and so do the earlier libraries.
      {"full in the header file",
       [](FaultFolder& f) {
         f.put_series();
         f.put_earlier_libraries();
       },
       convert_all_answers(),
       size_limit(1000),
       1,
       {"KRSXLIB: KRSXLIB.HED: ", "File too large"}},
      // The first library file is never whole: the earlier one stays; the header file is
      // complete, and the earlier libraries of the courses not reached stay.
      {"full in a library file",
       [](FaultFolder& f) {
         f.put_series();
         f.put_earlier_libraries();
         f.expect_converted(0);
       },
       convert_all_answers(),
       size_limit(20000),
       1,
       {"KRSXLIB.M01: ", "File too large"}},
  };
  for (const FileFault& fault : faults) run_fault(KRSXLIB_PATH, fault);
}

TEST(CourseMakerFileFaults, DiskFullWhileWriting) {
  const FileFault faults[] = {
      {"full in the series file",
       [](FaultFolder& f) {
         f.put_library_set();
         // The answer Y asked to replace it, which happens only when the new one is whole.
         f.put("KRSX.MAK", "an earlier series");
       },
       auto_series_answers(),
       size_limit(40000),
       1,
       {"KRSXMAK: KRSX.MAK: ", "File too large"}},
  };
  for (const FileFault& fault : faults) run_fault(KRSXMAK_PATH, fault);
}

// Cases made by mounts in the program's own mount namespace.
class PrivateMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!private_mounts_work(reason)) GTEST_SKIP() << reason;
    options_.read_only_folder = true;
  }
  RunOptions options_;
};

// Both programs only read their inputs, so a read-only folder stops them at the first file they
// must make beside an earlier one, and nothing changes.
TEST_F(PrivateMounts, AReadOnlyFolderStopsTheLibraryMakerAtTheHeaderFile) {
  run_fault(KRSXLIB_PATH, {"read-only folder",
                           [](FaultFolder& f) {
                             f.put_series();
                             f.put_earlier_libraries();
                           },
                           convert_all_answers(),
                           options_,
                           1,
                           {"KRSXLIB: KRSXLIB.HED: cannot write: ", "Read-only file system"}});
}

TEST_F(PrivateMounts, AReadOnlyFolderStopsTheCourseMakerAtTheOutputFile) {
  const FileFault faults[] = {
      {"no earlier series",
       [](FaultFolder& f) { f.put_library_set(); },
       auto_series_answers(),
       options_,
       1,
       {"KRSXMAK: KRSX.MAK: ", "Read-only file system"}},
      {"an earlier series",
       [](FaultFolder& f) {
         f.put_library_set();
         f.put("KRSX.MAK", "an earlier series");
       },
       auto_series_answers(),
       options_,
       1,
       {"KRSXMAK: KRSX.MAK: ", "Read-only file system"}},
  };
  for (const FileFault& fault : faults) run_fault(KRSXMAK_PATH, fault);
}

// A library set on read-only media (each file mounted read-only, the folder writable): the
// course maker only reads those files, so it makes the series as it does from writable ones.
TEST_F(PrivateMounts, TheCourseMakerReadsALibrarySetThatCannotBeWritten) {
  RunOptions seeded;
  seeded.args = {"--seed", "3"};  // AUTO draws alike in both runs
  FaultFolder writable;
  writable.put_library_set();
  const RunResult reference =
      run_with(writable.path(), KRSXMAK_PATH, auto_series_answers(), seeded);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string series = read_file(writable.path() / "KRSX.MAK");

  FaultFolder folder;
  folder.put_library_set();
  RunOptions options = seeded;
  options.read_only_files = {std::string(library::kHeaderFileName)};
  for (int course = 1; course <= 8; ++course)
    options.read_only_files.push_back(library::file_name(course));
  const RunResult result = run_with(folder.path(), KRSXMAK_PATH, auto_series_answers(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  folder.expect("KRSX.MAK", series);
  folder.check_files();
}

// A folder under an output file's name: the run is refused before anything is written.
TEST(FileFaults, AFolderWhereAnOutputFileShouldBe) {
  const FileFault library_maker[] = {
      {"KRSXLIB.HED is a folder",
       [](FaultFolder& f) {
         f.put_series();
         std::filesystem::create_directory(f.path() / "KRSXLIB.HED");
       },
       convert_all_answers(),
       {},
       1,
       {"KRSXLIB: KRSXLIB.HED: is a folder, not a regular file: nothing is written over it"}},
      {"KRSXLIB.M02 is a folder",
       [](FaultFolder& f) {
         f.put_series();
         std::filesystem::create_directory(f.path() / "KRSXLIB.M02");
       },
       convert_all_answers(),
       {},
       1,
       {"KRSXLIB: KRSXLIB.M02: is a folder, not a regular file"}},
  };
  for (const FileFault& fault : library_maker) run_fault(KRSXLIB_PATH, fault);

  run_fault(KRSXMAK_PATH, {"KRSX.MAK is a folder",
                           [](FaultFolder& f) {
                             f.put_library_set();
                             std::filesystem::create_directory(f.path() / "KRSX.MAK");
                           },
                           auto_series_answers(),
                           {},
                           1,
                           {"KRSXMAK: KRSX.MAK: is a folder, not a regular file"}});
}

TEST(FileFaults, ASeriesFileThatIsAFolder) {
  run_fault(KRSXLIB_PATH, {"KRSX.LB0 is a folder",
                           [](FaultFolder& f) {
                             std::filesystem::create_directory(f.path() / "KRSX.LB0");
                             f.put_earlier_libraries();
                           },
                           convert_all_answers(),
                           {},
                           1,
                           {"KRSXLIB: KRSX.LB0: is a folder, not a regular file: it is not read"}});
}

// An earlier output file that can be opened but not deleted (a mount point in the program's
// own mount namespace: EBUSY). The dialogue asked to replace it; the new file cannot take its
// name, the run stops with the file as it was, and what was finished before stays.
TEST_F(PrivateMounts, AnEarlierOutputFileThatCannotBeDeleted) {
  RunOptions library_options;
  library_options.undeletable_files = {"KRSXLIB.M02"};
  run_fault(KRSXLIB_PATH, {"KRSXLIB.M02 cannot be deleted",
                           [](FaultFolder& f) {
                             f.put_series();
                             f.put_earlier_libraries();
                             f.expect_converted(1);
                           },
                           convert_all_answers(),
                           library_options,
                           1,
                           {"KRSXLIB: KRSXLIB.M02: cannot write: ", "Device or resource busy"}});
  RunOptions course_options;
  course_options.undeletable_files = {"KRSX.MAK"};
  run_fault(KRSXMAK_PATH, {"KRSX.MAK cannot be deleted",
                           [](FaultFolder& f) {
                             f.put_library_set();
                             f.put("KRSX.MAK", "an earlier series");
                           },
                           auto_series_answers(),
                           course_options,
                           1,
                           {"KRSXMAK: KRSX.MAK: cannot write: ", "Device or resource busy"}});
}

// An output file that can be neither changed nor deleted (immutable). The run stops at it with
// the file untouched; the files finished before it stay.
class ImmutableFile : public ::testing::Test {
 protected:
  void make_immutable(const std::string& name) {
    std::string reason;
    if (!set_immutable(folder_.path() / name, true, reason)) GTEST_SKIP() << reason;
    made_immutable_.push_back(folder_.path() / name);
  }
  // Before the folder goes, or it could not be removed.
  void TearDown() override {
    std::string ignored;
    for (const auto& path : made_immutable_) set_immutable(path, false, ignored);
  }
  FaultFolder folder_;
  std::vector<std::filesystem::path> made_immutable_;
};

TEST_F(ImmutableFile, LibraryMakerStopsAtAnEarlierLibraryItCannotReplace) {
  folder_.put_series();
  folder_.put_earlier_libraries();
  folder_.expect_converted(1);
  make_immutable("KRSXLIB.M02");
  RunResult result = run_in(folder_.path(), KRSXLIB_PATH, convert_all_answers());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("KRSXLIB: KRSXLIB.M02: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Operation not permitted"), std::string::npos) << result.err;
  folder_.check_files();
}

TEST_F(ImmutableFile, CourseMakerStopsAtAnEarlierSeriesItCannotReplace) {
  folder_.put_library_set();
  folder_.put("KRSX.MAK", "an earlier series");
  make_immutable("KRSX.MAK");
  RunResult result = run_in(folder_.path(), KRSXMAK_PATH, auto_series_answers());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("KRSXMAK: KRSX.MAK: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Operation not permitted"), std::string::npos) << result.err;
  folder_.check_files();
}

}  // namespace
}  // namespace krsx::test
