// The whole-file writer against hostile targets: every case checks what the folder holds after
// the write, so that a refused or failed write is seen to leave the target as it was and no
// part file behind. The in-memory folder with injected faults gives the full disk, the size
// limit, the read-only folder and the signal; a real folder gives devices, links and stale
// part files as the kernel has them.
#include "console/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "console/folder_lock.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "testing/fakes/fault_file_system.h"
#include "testing/fakes/memory_file_system.h"

namespace krsx {
namespace {

const std::string kOld = "the earlier plan";
// 204800 bytes go out as three pieces of 65536 and a last one of 8192, so a fault at the second or
// third write strikes with part of the file already written.
const std::string kNew(200 * 1024, 'n');  // several pieces

// One write and its outcome. A refusal by the check, a failed write and a run ended by a signal
// all come back as text in message, the last with "ended: " before its reason.
struct MemoryCase {
  const char* what;
  FaultPlan plan;
  std::string target;
  std::string message;  // "" when the write succeeds
  std::function<void(MemoryFileSystem&)> prepare = [](MemoryFileSystem&) {};
};

class WholeFileInMemory : public ::testing::TestWithParam<MemoryCase> {};

// Runs the check and then the write through the injected faults, and compares the folder's names
// and contents with those from before.
TEST_P(WholeFileInMemory, LeavesTheTargetWholeOrAsItWas) {
  const MemoryCase& c = GetParam();
  MemoryFileSystem folder;
  folder.put("my.plan", kOld);
  folder.put("KRSXLIB.M01", "a library");
  folder.make_folder("plans");
  c.prepare(folder);
  // Taken after prepare, so a stale part file put there counts as part of the folder and has to
  // survive the write.
  const std::vector<std::string> before = folder.names();
  // The writer sees the folder through the faults, while the comparisons below read the folder
  // itself.
  FaultFileSystem faults(folder, c.plan);

  // By default SIGTERM, SIGINT or SIGHUP would end the test process; with these handlers it is
  // only noted, and the writer throws ProgramEnd at its next check.
  install_signal_handlers();
  std::string message;
  try {
    Result<void> checked = check_target(faults, c.target, {folder.identify("KRSXLIB.M01")});
    // A refused check becomes the result itself, so nothing is written after it and its message is
    // compared like that of a failed write.
    Result<void> written = checked ? write_whole_file(faults, c.target, kNew) : checked;
    message = written.message();
  } catch (const ProgramEnd& end) {
    // By the time the exception arrives here, unwinding has destroyed the writer's part file
    // object, which removes the file; the name comparison below relies on that.
    message = "ended: " + end.reason;
  }
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(folder.contents("KRSXLIB.M01"), "a library");
  std::vector<std::string> after = folder.names();
  if (c.message.empty()) {
    EXPECT_EQ(folder.contents(c.target), kNew);
    // With new.plan as the target, the folder holds one name more than before. Erasing the target
    // from both lists evens that out, while a part file left behind would still show as a
    // difference.
    std::erase(after, c.target);
    std::erase(after, std::string("my.plan"));  // the target may be a new name
    std::vector<std::string> expected = before;
    std::erase(expected, std::string("my.plan"));
    std::erase(expected, c.target);
    EXPECT_EQ(after, expected) << "only the target changes";
  } else {
    // The part file has a name of its own, so one that was not removed would make the lists
    // differ.
    EXPECT_EQ(after, before) << "nothing added or removed";
    EXPECT_EQ(folder.contents("my.plan"), kOld);
  }
}

FaultPlan read_only() {
  FaultPlan plan;
  plan.read_only = true;
  return plan;
}

// The cases cover targets refused before any file is created, failures between pieces, and
// signals. The limit of 100 KiB falls inside the second piece. If a signal comes during the last
// piece and that piece still goes out, the loop looks no more, and the check before the rename has
// to catch it.
INSTANTIATE_TEST_SUITE_P(
    Targets, WholeFileInMemory,
    ::testing::Values(
        MemoryCase{"an earlier file", {}, "my.plan", ""},
        MemoryCase{"a new name", {}, "new.plan", ""},
        MemoryCase{"in a folder", {}, "plans/new.plan", ""},
        MemoryCase{"one of the inputs",
                   {},
                   "KRSXLIB.M01",
                   "is one of the files this command reads: name another file"},
        MemoryCase{
            "a folder", {}, "plans", "is a folder, not a regular file: nothing is written over it"},
        MemoryCase{
            "a missing folder", {}, "gone/my.plan", "cannot be written: its folder does not exist"},
        MemoryCase{"a file as its folder",
                   {},
                   "my.plan/x",
                   "cannot be written: what should be its folder is not a folder"},
        MemoryCase{"a read-only folder", read_only(), "my.plan",
                   "cannot write: Read-only file system"},
        MemoryCase{"the disk full at once", failing_write(1, ENOSPC), "my.plan",
                   "cannot write: No space left on device"},
        MemoryCase{"the disk full in the middle", failing_write(3, ENOSPC), "my.plan",
                   "cannot write: No space left on device"},
        MemoryCase{"a file-size limit", size_limit(100 * 1024), "my.plan",
                   "cannot write: File too large"},
        MemoryCase{"SIGTERM in the middle", signalling_write(2, SIGTERM), "my.plan",
                   "ended: terminated"},
        MemoryCase{"SIGINT at the first piece", signalling_write(1, SIGINT), "my.plan",
                   "ended: interrupted"},
        MemoryCase{"SIGHUP at the last piece", signalling_write(4, SIGHUP), "my.plan",
                   "ended: the terminal went away"},
        MemoryCase{"a part file a crash left",
                   {},
                   "my.plan",
                   "",
                   [](MemoryFileSystem& f) { f.put(part_name("my.plan", 1), "stale"); }}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) {
      // GoogleTest takes only letters, digits and underscores here, so "a new name" becomes
      // a_new_name. Two cases must not end up with the same name.
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The stale case above compares only names; this one also shows that the bytes of the stale file
// are untouched. The process number is part of the name, so the file blocks exactly the writer's
// first try.
TEST(WholeFileStalePart, IsLeftAsItWas) {
  MemoryFileSystem folder;
  folder.put(part_name("my.plan", 1), "stale");
  ASSERT_TRUE(write_whole_file(folder, "my.plan", "new").ok());
  EXPECT_EQ(folder.contents(part_name("my.plan", 1)), "stale");
  EXPECT_EQ(folder.contents("my.plan"), "new");
}

// A real folder, for what only the kernel has: devices, links, a link where the part file goes.
class WholeFileOnDisk : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array; each test gets a
  // new folder of its own.
  void SetUp() override {
    char pattern[] = "/tmp/krsx-whole-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    put("KRSXLIB.M01", "a library");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // test looks at it.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(WholeFileOnDisk, RefusesWhatIsNoRegularFile) {
  PosixFileSystem folder(dir_);
  // The link leads to an existing regular file, so a check that followed it would accept the
  // target. No inputs are passed below, so each refusal rests on the kind alone.
  std::filesystem::create_symlink("KRSXLIB.M01", dir_ / "link.plan");
  std::filesystem::create_directory(dir_ / "sub");
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {"/dev/null",
       "is a device or another special file, not a regular file: nothing is written over it"},
      {"link.plan", "is a symbolic link, not a regular file: nothing is written over it"},
      {"sub", "is a folder, not a regular file: nothing is written over it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(check_target(folder, c.target).message(), c.message);
  }
  // The refused targets must still be what they were, and the file behind the link unchanged.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.plan"));
  EXPECT_EQ(read("KRSXLIB.M01"), "a library");
}

TEST_F(WholeFileOnDisk, AnInputUnderAnotherNameIsRefused) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the page's file system makes no hard links";
#endif
  PosixFileSystem folder(dir_);
  // A hard link is a regular file and passes the check of kinds; only the device and inode it
  // shares with the input give it away.
  std::filesystem::create_hard_link(dir_ / "KRSXLIB.M01", dir_ / "other.mak");
  EXPECT_EQ(check_target(folder, "other.mak", {folder.identify("KRSXLIB.M01", true)}).message(),
            "is one of the files this command reads: name another file");
}

TEST_F(WholeFileOnDisk, ALinkWhereThePartFileGoesIsNeverFollowed) {
  PosixFileSystem folder(dir_);
  // The link takes the name of the first try. Exclusive creation fails on a link too, so the
  // writer goes on to the second name, and the library behind the link stays as it was.
  std::filesystem::create_symlink("KRSXLIB.M01", dir_ / part_name("KRSX.MAK", 1));
  ASSERT_TRUE(write_whole_file(folder, "KRSX.MAK", "a series").ok());
  EXPECT_EQ(read("KRSX.MAK"), "a series");
  EXPECT_EQ(read("KRSXLIB.M01"), "a library");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / part_name("KRSX.MAK", 1)));
  // The second part file became KRSX.MAK by the rename, so its own name is gone.
  EXPECT_FALSE(std::filesystem::exists(dir_ / part_name("KRSX.MAK", 2)));
}

TEST_F(WholeFileOnDisk, ReplacesTheFileAsOneRename) {
  PosixFileSystem folder(dir_);
  put("my.plan", kOld);
  // Opened before the write but read only after it: the open stream stays with the earlier file
  // when the name moves to the new one, whereas writing in place would show it the new bytes.
  std::ifstream held(dir_ / "my.plan", std::ios::binary);  // a reader of the earlier file
  ASSERT_TRUE(write_whole_file(folder, "my.plan", "new").ok());
  EXPECT_EQ(read("my.plan"), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), kOld)
      << "the earlier file was not written into";
}

// Both locks are asked for within this one process, so the second must be refused even there.
TEST_F(WholeFileOnDisk, OneRunAtATimeInAFolder) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the page's file system keeps no locks: the page runs one program at a time";
#endif
  Result<FolderLock> first = FolderLock::take(dir_.string());
  ASSERT_TRUE(first.ok()) << first.message();
  Result<FolderLock> second = FolderLock::take(dir_.string());
  EXPECT_EQ(second.message(),
            "another run of KRSXLIB, KRSXMAK or krsxtool is writing in this folder; "
            "nothing was touched: try again when it has ended");
  { FolderLock gone = std::move(*first); }
  // The first lock was moved into a local that ended with its block, which let the folder go. The
  // lock taken here is a temporary and is released at the end of the statement.
  EXPECT_TRUE(FolderLock::take(dir_.string()).ok()) << "free again once the first lets go";
  EXPECT_EQ(FolderLock::take((dir_ / "missing").string()).message(), "its folder does not exist");
  // The one entry is the KRSXLIB.M01 that SetUp put there.
  EXPECT_EQ(
      std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}).size(), 1u)
      << "no lock file is left";
}

}  // namespace
}  // namespace krsx
