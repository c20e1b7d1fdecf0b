#include "testing/program_failure.h"
#include "console/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/fakes/fault_file_system.h"
#include "testing/fakes/memory_file_system.h"
#include "console/program_end.h"

namespace krsx {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "krsx-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string failure_of(const std::function<void()>& action) { return test::failure_of(action); }
  std::filesystem::path dir_;
};

TEST_F(FilesTest, ReadsShortAtTheEndWithoutError) {
  put("data", std::string(74, 'a') + "0123456789");
  FileTable files(dir_);
  files.open("data", 1);
  files.seek(1, 75);
  EXPECT_EQ(files.read(1, 64), "0123456789");
  EXPECT_EQ(files.position(1), 85);
  EXPECT_EQ(files.read(1, 64), "");
}

TEST_F(FilesTest, OpeningAMissingFileCreatesItEmpty) {
  FileTable files(dir_);
  files.open("KRSX.MAK", 2);
  EXPECT_EQ(files.length(2), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "KRSX.MAK"));
  files.close(2);
  files.remove("KRSX.MAK");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.MAK"));
}

TEST_F(FilesTest, NamesMatchWhateverTheirCase) {
  put("KRSX.LB5", "series");
  FileTable files(dir_);
  files.open("krsx.LB5", 1);
  EXPECT_EQ(files.length(1), 6);
  files.close(1);
  EXPECT_TRUE(files.exists("krsx.lb5"));
  files.remove("Krsx.Lb5");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.LB5"));
}

// The folder is listed once and kept current by the table's own creates and removes; what others
// change is seen after the next wait for the user.
TEST_F(FilesTest, TheNamesListedOnceFollowTheTablesOwnChangesAndTheFolderAfterAWait) {
#ifdef __EMSCRIPTEN__
  // The page puts files in only between runs, so nothing but the run changes its folder while a
  // program runs; its in-memory folder does not show a change made meanwhile as a disk does.
  GTEST_SKIP() << "the page's files change only between runs";
#endif
  put("KRSXLIB.M01", "one");
  FileTable files(dir_);
  EXPECT_TRUE(files.exists("krsxlib.m01"));
  files.open("krsxlib.m02", 2);  // created under the name as given
  files.close(2);
  EXPECT_TRUE(files.exists("KRSXLIB.M02"));
  files.open("KRSXLIB.M02", 1);  // the file just made, not a second one
  files.close(1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSXLIB.M02"));
  files.remove("KRSXLIB.m01");
  EXPECT_FALSE(files.exists("KRSXLIB.M01"));
  put("krsxlib.M01", "made meanwhile");
  put("KRSXLIB.m01", "and this");
  files.settle();
  files.open("KRSXLIB.M01", 1);  // of two names that differ in case only, the first in byte order
  EXPECT_EQ(files.length(1), 8);
  files.close(1);
  std::filesystem::remove(dir_ / "KRSXLIB.m01");
  std::filesystem::remove(dir_ / "krsxlib.M01");
  files.settle();
  EXPECT_FALSE(files.exists("KRSXLIB.M01"));
}

TEST_F(FilesTest, WritesAtExplicitPositionsAndExtends) {
  FileTable files(dir_);
  files.open("out", 2);
  files.write(2, 1, "abcdef");
  files.write(2, 3, "XY");
  EXPECT_EQ(files.position(2), 5);
  files.write(2, 10, "!");
  EXPECT_EQ(files.length(2), 10);
  files.seek(2, 1);
  EXPECT_EQ(files.read(2, 10), std::string("abXYef\0\0\0!", 10));
}

TEST_F(FilesTest, CloseOfANumberNotOpenIsPassedOver) {
  FileTable files(dir_);
  files.open("one", 1);
  files.close(1);
  files.close(2);
  files.close(1);
  EXPECT_FALSE(files.is_open(1));
}

TEST_F(FilesTest, FailuresNameTheFileAndTheCause) {
  FileTable files(dir_);
  EXPECT_EQ(failure_of([&] { files.remove("KRSXLIB.M07"); }),
            "KRSXLIB.M07: cannot delete: No such file or directory");
  std::filesystem::create_directory(dir_ / "KRSX.MAK");
  EXPECT_EQ(failure_of([&] { files.open("KRSX.MAK", 2); }),
            "KRSX.MAK: cannot open: Is a directory");
  EXPECT_NE(failure_of([&] { files.read(1, 5); }).find("not open"), std::string::npos);
}

TEST_F(FilesTest, AbandoningRemovesOnlyTheUnfinishedFile) {
  put("KRSXLIB.HED", "header");
  FileTable files(dir_);
  files.open("KRSXLIB.M03", 2);
  files.write(2, 1, "partial");
  files.set_unfinished("KRSXLIB.M03");
  files.abandon_unfinished();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSXLIB.M03"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "KRSXLIB.HED"));
  EXPECT_FALSE(files.is_open(2));
}

// The buffered files, counted on the file system below.
class BufferedFilesTest : public ::testing::Test {
 protected:
  MemoryFileSystem folder_;
  FaultFileSystem counted_{folder_, {}};
  FileTable files_{counted_};
};

TEST_F(BufferedFilesTest, ASeriesIsReadInBoundedStretchesNotWhole) {
  std::string series;
  for (int i = 0; i < 200000; ++i) series += static_cast<char>('A' + i % 23);
  folder_.put("KRSX.LB0", series);
  files_.open("KRSX.LB0", 1);
  std::string read;
  for (std::int64_t at = 1; at <= 200000; at += 64) {
    files_.seek(1, at);
    read += files_.read(1, 64);
    const std::int64_t before = std::max<std::int64_t>(1, at - 7);  // a carry-over, from the cache
    files_.seek(1, before);
    EXPECT_EQ(files_.read(1, 7), series.substr(static_cast<std::size_t>(before - 1), 7));
  }
  EXPECT_TRUE(read == series);
  // Stretches of 16 KB, each after the first loaded from 512 bytes before the read that needed
  // it: twelve full ones, the short last one, and the read that finds the end.
  EXPECT_EQ(counted_.reads(), 14);
}

// A file the program only reads, held whole: the many searches from an earlier place read it
// once, and a wait for the user keeps it as long as the file's stamp says it did not change.
TEST_F(BufferedFilesTest, AFileReadWholeIsReadOnceAndKeptAcrossWaitsWhileUnchanged) {
  std::string series;
  for (int i = 0; i < 200000; ++i) series += static_cast<char>('A' + i % 23);
  folder_.put("KRSX.LB0", series);
  files_.open("KRSX.LB0", 1);
  files_.read_whole(1);
  for (int search = 0; search < 3; ++search) {
    for (std::int64_t at = 1 + search; at <= 200000; at += 40000) {
      files_.seek(1, at);
      EXPECT_EQ(files_.read(1, 64), series.substr(static_cast<std::size_t>(at - 1), 64));
    }
    files_.settle();
  }
  EXPECT_EQ(counted_.reads(), 1);  // the whole file, whose length tells where it ends

  int error = 0;
  auto other = folder_.open_or_create("KRSX.LB0", error);  // the user changes it while asked
  other->write_at(5, "xyz", 3);
  files_.seek(1, 1);
  EXPECT_EQ(files_.read(1, 10), series.substr(0, 5) + "xyz" + series.substr(8, 2));
  EXPECT_EQ(counted_.reads(), 2);
}

TEST_F(BufferedFilesTest, OnlyFilesReadAloneAndNotTooLargeAreHeldWhole) {
  const std::int64_t large = BufferedFile::kWholeFileBytes + 1;
  folder_.put("LARGE", std::string(static_cast<std::size_t>(large), 'a'));
  files_.open("LARGE", 1);
  files_.read_whole(1);
  EXPECT_EQ(files_.read(1, 10), std::string(10, 'a'));
  EXPECT_EQ(counted_.reads(), 1);  // a stretch
  files_.seek(1, large - 20000);
  EXPECT_EQ(files_.read(1, 10), std::string(10, 'a'));
  EXPECT_EQ(counted_.reads(), 2);  // another

  folder_.put("WRITTEN", std::string(30000, 'b'));
  files_.open("WRITTEN", 2);
  files_.read_whole(2);
  files_.write(2, 1, "c");
  files_.seek(2, 1);
  EXPECT_EQ(files_.read(2, 3), "cbb");
  files_.seek(2, 29990);
  EXPECT_EQ(files_.read(2, 3), "bbb");
  // A stretch for each read, after the write went out; the last one finds the end.
  EXPECT_EQ(counted_.reads(), 5);
}

// The course maker opens a library file for every candidate it tests: an input closed and
// opened again before the next wait is taken as it was (its length known, its stretch read
// again), and after a wait (or its removal, or another file put in its place) it is opened anew.
TEST_F(BufferedFilesTest, AnInputOpenedAgainBeforeTheNextWaitIsTakenAsItWas) {
  folder_.put("KRSXLIB.M01", std::string(20000, 'a'));
  folder_.put("KRSXLIB.M02", std::string(20000, 'b'));
  auto read_first = [&](const char* name) {
    files_.open_input(name, 1);
    EXPECT_EQ(files_.length(1), 20000);
    files_.seek(1, 100);
    std::string got = files_.read(1, 3);
    files_.close(1);
    return got;
  };
  EXPECT_EQ(read_first("KRSXLIB.M01"), "aaa");
  EXPECT_EQ(read_first("KRSXLIB.M02"), "bbb");
  EXPECT_EQ(read_first("krsxlib.m01"), "aaa");

  files_.settle();
  folder_.put("KRSXLIB.M01", std::string(20000, 'c'));  // changed while the user was asked
  EXPECT_EQ(read_first("KRSXLIB.M01"), "ccc");

  files_.remove("KRSXLIB.M01");
  files_.open_input("KRSXLIB.M01", 1);
  EXPECT_EQ(files_.length(1), 0);  // gone, not the kept file
  files_.close(1);
}

// The stretch is reused, not cleared, from one load to the next: a load that gets fewer bytes
// must show no byte of the one before.
TEST_F(BufferedFilesTest, AStretchLoadedAgainShowsOnlyWhatTheFileHasNow) {
  folder_.put("KRSX.LB0", std::string(19990, 'a') + std::string(10, 'b'));
  files_.open("KRSX.LB0", 1);
  EXPECT_EQ(files_.read_view(1, 64), std::string(64, 'a'));  // a full stretch from the start
  files_.seek(1, 19990);
  EXPECT_EQ(files_.read_view(1, 64), "a" + std::string(10, 'b'));  // a short one near the end
  EXPECT_EQ(files_.position(1), 20001);
  // A read larger than the stretch goes past it, whole.
  files_.seek(1, 19901);
  EXPECT_EQ(files_.read(1, 20000), std::string(90, 'a') + std::string(10, 'b'));
  files_.seek(1, 1);
  EXPECT_EQ(files_.read_view(1, 20000).size(), 20000u);
}

TEST_F(BufferedFilesTest, RowsAndTheirLaneCodesGoOutAsOneWrite) {
  std::string expected;
  files_.open("KRSXLIB.M01", 2);
  for (int row = 0; row < 1000; ++row) {
    std::string line = "000" + std::string(22, static_cast<char>('a' + row % 26)) + "\r\n";
    files_.write(2, 1 + row * 27, line);
    expected += line;
    if (row % 8 == 7) {  // the lane code goes back into the line of the piece's first row
      files_.write(2, 1 + (row - 7) * 27, "123");
      expected.replace(static_cast<std::size_t>((row - 7) * 27), 3, "123");
    }
  }
  files_.close_all();
  EXPECT_TRUE(folder_.contents("KRSXLIB.M01") == expected);
  EXPECT_EQ(counted_.writes(), 1);
}

TEST_F(BufferedFilesTest, ReadsAndLengthsSeeTheBufferedWrites) {
  folder_.put("F", "0123456789");
  files_.open("F", 1);
  EXPECT_EQ(files_.read(1, 4), "0123");  // the stretch is cached
  files_.write(1, 3, "ab");
  files_.write(1, 12, "XY");  // past the end: a gap
  files_.seek(1, 1);
  EXPECT_EQ(files_.read(1, 64), std::string("01ab456789\0XY", 13));
  EXPECT_EQ(files_.length(1), 13);
}

// A write away from the buffered stretch sends the stretch on first, so the writes reach the
// file in the order they were made.
TEST_F(BufferedFilesTest, AWriteElsewhereSendsTheBufferOnFirst) {
  files_.open("F", 2);
  files_.write(2, 1, "aaaa");
  files_.write(2, 5, "bb");  // continues the stretch
  EXPECT_EQ(counted_.writes(), 0);
  files_.write(2, 100, "c");
  EXPECT_EQ(counted_.writes(), 1);
  EXPECT_EQ(folder_.contents("F"), "aaaabb");
  files_.close(2);
  EXPECT_EQ(counted_.writes(), 2);
  EXPECT_EQ(folder_.contents("F")->size(), 100u);
}

// Whatever the outside can see goes out first: another file's creation, a deletion, the
// unfinished mark; a file can be opened again and read at once.
TEST_F(BufferedFilesTest, TheTableFlushesBeforeWhatTheOutsideSees) {
  const std::function<void(FileTable&)> observers[] = {
      [](FileTable& f) { f.open("OTHER", 1); }, [](FileTable& f) { f.remove("OLD"); },
      [](FileTable& f) { f.length(2); },        [](FileTable& f) { f.clear_unfinished(); },
      [](FileTable& f) { f.flush(); },
  };
  for (const auto& observe : observers) {
    folder_.put("OLD", "old");
    files_.open("OUT", 2);
    files_.write(2, 1, "row");
    observe(files_);
    EXPECT_EQ(folder_.contents("OUT"), "row");
    files_.close_all();
    folder_.clear();
  }
}

}  // namespace
}  // namespace krsx
