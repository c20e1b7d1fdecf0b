// The file table's outputs written beside the earlier file and put in place when whole, its
// inputs opened without creating anything, and the listing of the folder kept between waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "testing/program_failure.h"
#include "console/files.h"
#include "console/folder_lock.h"
#include "console/leftovers.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/whole_file.h"
#include "testing/fakes/fault_file_system.h"
#include "testing/fakes/memory_file_system.h"

namespace krsx {
namespace {

using test::failure_of;

const std::string kPart = part_name("KRSX.MAK", 1);

// What the folder holds after each way of ending a replacement of KRSX.MAK, with and without an
// earlier file of the name.
TEST(FileReplacement, TheEarlierFileStaysUntilTheNewOneIsPutInPlace) {
  const struct {
    const char* name;
    std::function<void(FileTable&)> end;
    bool replaced;
  } cases[] = {
      {"put in place", [](FileTable& f) { f.put_in_place(2); }, true},
      {"discarded", [](FileTable& f) { f.discard_unfinished(); }, false},
      {"closed unfinished", [](FileTable& f) { f.close(2); }, false},
      {"all closed", [](FileTable& f) { f.close_all(); }, false},
      {"abandoned", [](FileTable& f) { f.abandon_unfinished(); }, false},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", an earlier file" : ", no earlier file"));
      MemoryFileSystem folder;
      if (earlier) folder.put("KRSX.MAK", "an earlier series");
      FileTable files(folder);
      files.open_replacement("KRSX.MAK", 2);
      files.write(2, 1, "new series, ");
      files.write(2, 5, "SERIES");  // written by positions, as the course maker does
      files.flush();
      EXPECT_EQ(folder.contents(kPart), "new SERIES, ");
      EXPECT_EQ(folder.contents("KRSX.MAK"),
                earlier ? std::optional<std::string>("an earlier series") : std::nullopt);
      c.end(files);
      std::vector<std::string> left;
      if (earlier || c.replaced) left.push_back("KRSX.MAK");
      EXPECT_EQ(folder.names(), left);
      if (c.replaced) {
        EXPECT_EQ(folder.contents("KRSX.MAK"), "new SERIES, ");
      } else if (earlier) {
        EXPECT_EQ(folder.contents("KRSX.MAK"), "an earlier series");
      }
      EXPECT_FALSE(files.unfinished().has_value());
    }
  }
}

TEST(FileReplacement, AFullDiskSaysTheEarlierFileKeepsItsRoom) {
  for (const bool earlier : {true, false}) {
    MemoryFileSystem below;
    if (earlier) below.put("KRSXLIB.M01", "earlier library");
    FaultFileSystem folder(below, failing_write(1, ENOSPC));
    FileTable files(folder);
    files.open_replacement("KRSXLIB.M01", 2);
    files.write(2, 1, "bytes");
    const std::string reason = failure_of([&] { files.flush(); });
    EXPECT_EQ(reason, earlier ? "KRSXLIB.M01: cannot write: No space left on device (the earlier "
                                "KRSXLIB.M01 is kept as it was, and its room with it, until a new "
                                "one is whole)"
                              : "KRSXLIB.M01: cannot write: No space left on device");
    files.abandon_unfinished();
    EXPECT_EQ(below.contents("KRSXLIB.M01"),
              earlier ? std::optional<std::string>("earlier library") : std::nullopt);
    EXPECT_EQ(below.names().size(), earlier ? 1u : 0u);
  }
}

TEST(FileReplacement, InputsAreOpenedWithoutCreatingAnything) {
  MemoryFileSystem folder;
  FileTable files(folder);
  files.open_input("KRSXLIB.HED", 1);
  EXPECT_EQ(files.length(1), 0);
  EXPECT_EQ(files.read(1, 10), "");
  files.close(1);
  EXPECT_TRUE(folder.names().empty());
  EXPECT_FALSE(files.exists("KRSXLIB.HED"));
}

// Of names that differ only in case, the one in upper case is read whatever case the program
// asks in, and the others are named in a note.
TEST(FileReplacement, NamesThatDifferOnlyInCase) {
  const struct {
    std::vector<std::string> there;
    const char* asked;
    const char* read;
    const char* note;
  } cases[] = {
      {{"KRSX.LB0", "krsx.LB0"},
       "krsx.LB0",
       "KRSX.LB0",
       "KRSX.LB0 was read; krsx.LB0 is there too, differing only in case, and was left alone"},
      {{"krsx.lb0", "krsx.LB0"},
       "krsx.LB0",
       "krsx.LB0",
       "krsx.LB0 was read; krsx.lb0 is there too, differing only in case, and was left alone"},
      {{"krsx.lb0"}, "krsx.LB0", "krsx.lb0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    MemoryFileSystem folder;
    for (const std::string& name : c.there) folder.put(name, name);
    FileTable files(folder);
    files.open_input(c.asked, 1);
    EXPECT_EQ(files.read(1, 20), c.read);
    const std::vector<std::string> notes =
        std::string(c.note).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note};
    EXPECT_EQ(files.notes(), notes);
  }
}

class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "krsx-kept-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// A link, a FIFO or a folder under a name is refused, saying what it is, and nothing waits for a
// FIFO that nobody writes to.
TEST_F(FilesOnDisk, NamesThatAreNoRegularFileAreRefused) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the page's file system holds only the files the page puts there";
#endif
  std::filesystem::create_directory_symlink("../nowhere", dir_ / "KRSX.MAK");
  ASSERT_EQ(::mkfifo((dir_ / "KRSX.LB0").c_str(), 0444), 0);
  std::filesystem::create_directory(dir_ / "KRSXLIB.HED");
  FileTable files(dir_);
  EXPECT_EQ(failure_of([&] { files.open_replacement("KRSX.MAK", 2); }),
            "KRSX.MAK: is a symbolic link, not a regular file: nothing is written over it");
  EXPECT_EQ(failure_of([&] { files.open_input("krsx.LB0", 1); }),
            "KRSX.LB0: is a FIFO, not a regular file: it is not read");
  EXPECT_EQ(failure_of([&] { files.open_input("KRSXLIB.HED", 1); }),
            "KRSXLIB.HED: is a folder, not a regular file: it is not read");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
  EXPECT_EQ(
      std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}).size(), 3u);
}

// The new file is sent to the disk and renamed over the earlier one; a reader of the earlier
// file still reads it whole.
TEST_F(FilesOnDisk, APutInPlaceFileReplacesTheEarlierOneWhole) {
  { std::ofstream(dir_ / "KRSXLIB.HED", std::ios::binary) << "earlier header"; }
  std::ifstream held(dir_ / "KRSXLIB.HED", std::ios::binary);
  FileTable files(dir_);
  files.open_replacement("KRSXLIB.HED", 2);
  files.write(2, 1, "new header");
  files.put_in_place(2);
  std::ifstream now(dir_ / "KRSXLIB.HED", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), "new header");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "earlier header");
  EXPECT_EQ(
      std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}).size(), 1u);
}

// A file system that counts its listings and its looks at names, over the real folder.
class CountingFolder : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  std::vector<ListedName> list_with_kinds() const override {
    ++listings;
    return PosixFileSystem::list_with_kinds();
  }
  FileIdentity identify(const std::string& name, bool follow_link = false) const override {
    ++looks;
    return PosixFileSystem::identify(name, follow_link);
  }
  mutable int listings = 0;
  mutable int looks = 0;
};

// A name the listing shows as a regular file is not looked at before it is opened: the open
// refuses a link and anything else that is no regular file, and only then is the name looked at,
// so that what took its place since the listing is refused with the same words.
TEST_F(FilesOnDisk, ANameListedAsARegularFileIsOpenedWithoutALookOfItsOwn) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the page's file system holds only the files the page puts there";
#endif
  for (const char* name : {"KRSXLIB.M01", "KRSXLIB.M02", "KRSXLIB.M03", "KRSXLIB.M04"})
    std::ofstream(dir_ / name, std::ios::binary) << name;
  CountingFolder folder(dir_);
  FileTable files(folder);
  for (const char* name : {"KRSXLIB.M01", "KRSXLIB.M02", "KRSXLIB.M03", "KRSXLIB.M04"})
    EXPECT_EQ(files.require_regular(name, "it is not read").kind, FileIdentity::Kind::regular);
  files.open_input("krsxlib.m01", 1);
  EXPECT_EQ(files.read(1, 20), "KRSXLIB.M01");
  files.close(1);
  EXPECT_EQ(folder.looks, 0);
  files.open_input("KRSXLIB.M01", 1);  // kept since the last wait: the name must still be its own
  EXPECT_EQ(files.read(1, 20), "KRSXLIB.M01");
  files.close(1);
  EXPECT_EQ(folder.looks, 1);

  // Put in the names' place by someone else after the listing, which the table still trusts.
  std::filesystem::remove(dir_ / "KRSXLIB.M02");
  std::filesystem::create_symlink("KRSXLIB.M01", dir_ / "KRSXLIB.M02");
  std::filesystem::remove(dir_ / "KRSXLIB.M03");
  ASSERT_EQ(::mkfifo((dir_ / "KRSXLIB.M03").c_str(), 0444), 0);
  std::filesystem::remove(dir_ / "KRSXLIB.M04");
  std::filesystem::create_directory(dir_ / "KRSXLIB.M04");
  EXPECT_EQ(failure_of([&] { files.open_input("KRSXLIB.M02", 1); }),
            "KRSXLIB.M02: is a symbolic link, not a regular file: it is not read");
  EXPECT_EQ(failure_of([&] { files.open_input("KRSXLIB.M03", 1); }),
            "KRSXLIB.M03: is a FIFO, not a regular file: it is not read");
  EXPECT_EQ(failure_of([&] { files.open_input("KRSXLIB.M04", 1); }),
            "KRSXLIB.M04: is a folder, not a regular file: it is not read");
  EXPECT_EQ(folder.listings, 1);
}

// The folder is listed again after a wait only when it has changed; a file that appears in
// another case is then found.
TEST_F(FilesOnDisk, TheFolderIsListedAgainOnlyWhenItHasChanged) {
  { std::ofstream(dir_ / "krsxlib.m01", std::ios::binary) << "one"; }
  CountingFolder folder(dir_);
  FileTable files(folder);
  EXPECT_TRUE(files.exists("KRSXLIB.M01"));
  for (int wait = 0; wait < 5; ++wait) {
    files.settle();
    EXPECT_TRUE(files.exists("KRSXLIB.M01"));
  }
  EXPECT_EQ(folder.listings, 1);
  // Made by someone else while the program waits.
  { std::ofstream(dir_ / "krsxlib.m02", std::ios::binary) << "two"; }
  struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
  ::clock_gettime(CLOCK_REALTIME, &later[1]);
  later[1].tv_sec += 5;  // a change stamp the kernel's clock tick cannot hide
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.c_str(), later, 0), 0);
  files.settle();
  EXPECT_TRUE(files.exists("KRSXLIB.M02"));
  EXPECT_EQ(folder.listings, 2);
}

// Only the names wanted are kept of a listing; others are still found by their exact name.
TEST(FileListing, OnlyTheNamesWantedAreKept) {
  MemoryFileSystem folder;
  for (const char* name : {"krsxlib.m01", "other.txt", "OTHER.DAT"}) folder.put(name, name);
  FileTable files(folder);
  files.look_only_at([](std::string_view name) { return name.starts_with("krsx"); });
  EXPECT_EQ(files.names_holding("."), std::vector<std::string>{"krsxlib.m01"});
  EXPECT_EQ(files.name_on_disk("KRSXLIB.M01"), "krsxlib.m01");
  EXPECT_EQ(files.name_on_disk("other.txt"), "other.txt");
  EXPECT_EQ(files.name_on_disk("other.dat"), "OTHER.DAT");  // in upper case
  EXPECT_EQ(files.name_on_disk("Other.txt"), std::nullopt);
}

int unsupported_lock(int, int) {
  errno = EBADF;  // what NFS gives for flock on a folder opened for reading
  return -1;
}

TEST_F(FilesOnDisk, AFolderThatCannotBeLockedIsWrittenInWithAWarning) {
  Result<FolderLock> lock = FolderLock::take(dir_.string(), unsupported_lock);
  ASSERT_TRUE(lock.ok()) << lock.message();
  EXPECT_FALSE(lock->held());
  EXPECT_EQ(lock->warning(),
            "could not lock the folder (Bad file descriptor): its file system does not support "
            "it, so another run there at the same time is not kept out");
  Result<FolderLock> real = FolderLock::take(dir_.string());
  ASSERT_TRUE(real.ok());
  EXPECT_TRUE(real->held());
  EXPECT_EQ(real->warning(), "");
}

TEST(Leftovers, NamesOfLeftovers) {
  const struct {
    const char* name;
    const char* target;
    int pid;
  } cases[] = {
      {"KRSX.MAK.part-4242", "KRSX.MAK", 4242},
      {"KRSX.MAK.part-4242-2", "KRSX.MAK", 4242},
      {"a.plan.part-17-100", "a.plan", 17},
      {"KRSX.MAK.part-", "", 0},
      {"KRSX.MAK.part-42x", "", 0},
      {"KRSX.MAK.part-42-1", "", 0},
      {".part-42", "", 0},
      {"KRSX.MAK", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LeftoverName leftover = leftover_name(c.name);
    EXPECT_EQ(leftover.pid, c.pid);
    if (c.pid != 0) {
      EXPECT_EQ(leftover.target, c.target);
    }
  }
}

// Only leftovers of the caller's names whose process is gone are removed.
TEST(Leftovers, OnlyThoseOfOurNamesWhoseProcessIsGone) {
  MemoryFileSystem folder;
  for (const char* name : {"KRSX.MAK.part-100", "KRSXLIB.M01.part-200-3", "KRSX.MAK.part-300",
                           "notes.txt.part-100", "KRSX.MAK"})
    folder.put(name, "x");
  const std::string own = part_name("KRSXLIB.HED", 1);
  folder.put(own, "this run's own");
  auto ours = [](std::string_view name) { return name.starts_with("KRSX"); };
  auto alive = [](int pid) { return pid == 300; };
  const std::vector<std::string> said = remove_leftovers(folder, folder.names(), ours, alive);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"KRSX.MAK", "KRSX.MAK.part-300", own, "notes.txt.part-100"}));
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0],
            "removed KRSX.MAK.part-100, an unfinished KRSX.MAK that a run which ended without "
            "tidying up (process 100) left behind");
}

}  // namespace
}  // namespace krsx
