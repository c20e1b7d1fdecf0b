// Every failure the file table reports, made in-process by the fault-injecting file system over a
// folder in memory: the message names the file and the cause exactly as the kernel's failures
// do (the end-to-end fault tests make the same ones real), and the run ends with status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/fakes/fault_file_system.h"
#include "console/files.h"
#include "testing/fakes/memory_file_system.h"
#include "console/program_end.h"

namespace krsx {
namespace {

struct FaultCase {
  const char* what;
  FaultPlan plan;
  std::function<void(FileTable&)> action;
  std::string message;  // "" when the action must succeed
};

class FileTableFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.put("KRSX.LB0", std::string(100, 's'));
    folder_.put("KRSX.MAK", "an earlier series");
    folder_.make_folder("KRSXLIB.HED");
  }
  void run(const FaultCase& c) {
    SCOPED_TRACE(c.what);
    FaultFileSystem faults(folder_, c.plan);
    FileTable files(faults);
    std::string message;
    try {
      c.action(files);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kStatusFailure);
      message = end.reason;
    }
    EXPECT_EQ(message, c.message);
  }
  MemoryFileSystem folder_;
};

void write_rows(FileTable& files, int rows) {
  files.open("KRSXLIB.M01", 2);
  for (int row = 0; row < rows; ++row) files.write(2, 1 + row * 27, std::string(27, 'r'));
  files.close(2);
}

TEST_F(FileTableFaults, OpenReadLengthWriteDelete) {
  const FaultPlan none;
  FaultPlan read_only;
  read_only.read_only = true;
  FaultPlan read_error;
  read_error.failing_read = 1;
  FaultPlan size_error;
  size_error.size_fails = true;
  FaultPlan undeletable;
  undeletable.undeletable = {"KRSX.MAK"};
  FaultPlan immutable = undeletable;
  immutable.remove_error = EPERM;
  const FaultCase cases[] = {
      {"a new file in a read-only folder", read_only,
       [](FileTable& f) { f.open("KRSXLIB.M01", 2); },
       "KRSXLIB.M01: cannot open: Read-only file system"},
      {"a file there read in a read-only folder", read_only,
       [](FileTable& f) {
         f.open("krsx.lb0", 1);
         if (f.length(1) != 100 || f.read(1, 200) != std::string(100, 's')) fail("not read");
       },
       ""},
      {"a file there written in a read-only folder", read_only,
       [](FileTable& f) {
         f.open("KRSX.MAK", 2);
         f.write(2, 1, "x");
         f.close(2);
       },
       "KRSX.MAK: cannot write: Read-only file system"},
      {"a folder under the name", none, [](FileTable& f) { f.open("KRSXLIB.HED", 2); },
       "KRSXLIB.HED: cannot open: Is a directory"},
      {"a read error", read_error,
       [](FileTable& f) {
         f.open("KRSX.LB0", 1);
         f.read(1, 64);
       },
       "KRSX.LB0: cannot read: Input/output error"},
      {"no length", size_error,
       [](FileTable& f) {
         f.open("KRSX.LB0", 1);
         f.length(1);
       },
       "KRSX.LB0: cannot read its length: Input/output error"},
      {"a full disk", failing_write(1, ENOSPC), [](FileTable& f) { write_rows(f, 3); },
       "KRSXLIB.M01: cannot write: No space left on device"},
      {"a disk that takes nothing", failing_write(1, 0), [](FileTable& f) { write_rows(f, 3); },
       "KRSXLIB.M01: cannot write: No space left on device"},
      {"a file-size limit", size_limit(2000), [](FileTable& f) { write_rows(f, 100); },
       "KRSXLIB.M01: cannot write: File too large"},
      {"under the file-size limit", size_limit(2700), [](FileTable& f) { write_rows(f, 100); }, ""},
      {"a missing file", none, [](FileTable& f) { f.remove("KRSXLIB.M07"); },
       "KRSXLIB.M07: cannot delete: No such file or directory"},
      {"a busy file", undeletable, [](FileTable& f) { f.remove("krsx.mak"); },
       "KRSX.MAK: cannot delete: Device or resource busy"},
      {"an immutable file", immutable, [](FileTable& f) { f.remove("KRSX.MAK"); },
       "KRSX.MAK: cannot delete: Operation not permitted"},
      {"a number not open", none, [](FileTable& f) { f.read(1, 5); },
       "file number 1 is not open (read)"},
      {"a write before the file", none,
       [](FileTable& f) {
         f.open("KRSX.MAK", 2);
         f.write(2, 0, "x");
       },
       "KRSX.MAK: position 0 is before the file"},
      {"a seek before the file", none,
       [](FileTable& f) {
         f.open("KRSX.MAK", 2);
         f.seek(2, -3);
       },
       "KRSX.MAK: position -3 is before the file"},
  };
  for (const FaultCase& c : cases) run(c);
}

// A system that hands over less than asked, or is interrupted by a signal that does not end the
// run, costs nothing: the bytes are all there.
TEST_F(FileTableFaults, ShortAndInterruptedCallsAreCarriedOn) {
  for (bool interrupted : {false, true}) {
    FaultPlan plan;
    plan.read_piece = interrupted ? 0 : 7;
    plan.interrupted_calls = interrupted ? 3 : 0;
    FaultFileSystem faults(folder_, plan);
    FileTable files(faults);
    files.open("KRSX.LB0", 1);
    EXPECT_EQ(files.read(1, 64), std::string(64, 's'));
    files.open("OUT", 2);
    files.write(2, 1, "written");
    files.close_all();
    EXPECT_EQ(folder_.contents("OUT"), "written");
  }
}

// The write that fails is reported when the buffer is sent on; what reached the file before is
// what the kernel let through, and the buffer is gone, so the failure is reported once.
TEST_F(FileTableFaults, ABufferedWriteFailsWhenItIsSentOn) {
  FaultFileSystem faults(folder_, size_limit(100));
  FileTable files(faults);
  files.open("OUT", 2);
  files.write(2, 1, std::string(150, 'a'));
  EXPECT_EQ(folder_.contents("OUT"), "");  // still buffered
  try {
    files.flush();
    ADD_FAILURE() << "the flush went through";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, "OUT: cannot write: File too large");
  }
  EXPECT_EQ(folder_.contents("OUT"), std::string(100, 'a'));
  files.close_all();
}

// Writes within room the file system holds cannot fail, so they wait; every other write goes out
// when the writes that may fail are sent on, and fails there as it would have at once.
TEST_F(FileTableFaults, OnlyWritesOutsideHeldRoomAreSentOnBeforeTheScreenChanges) {
  struct HeldCase {
    const char* what;
    bool granted;
    std::int64_t size_limit;
    std::vector<std::pair<std::int64_t, std::string>> writes;  // 1-based position, bytes
    int writes_sent;                                           // by flush_writes_that_may_fail()
    std::string message;                                       // of that flush, "" for none
  };
  const HeldCase cases[] = {
      {"room held", true, -1, {{1, "abc"}, {4, "def"}, {2, "X"}}, 0, ""},
      {"room refused", false, -1, {{1, "abc"}, {4, "def"}}, 1, ""},
      {"room held up to the file-size limit", true, 5, {{1, "abc"}}, 0, ""},
      // Cut short at the limit, then refused: two calls, as a kernel limit makes them.
      {"a write past the limit",
       true,
       5,
       {{1, "abc"}, {4, "def"}},
       2,
       "OUT: cannot write: File too large"},
      {"a write that leaves a hole", true, -1, {{1, "abc"}, {5000, "def"}}, 2, ""},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem folder;
    FaultPlan plan;
    plan.grant_reservations = c.granted;
    plan.size_limit = c.size_limit;
    FaultFileSystem faults(folder, plan);
    FileTable files(faults);
    files.hold_writes_in_reserved_room();
    files.open("OUT", 2);
    // A file asks for room once its writes have been sent on early a few times.
    for (int i = 0; i < BufferedFile::kEarlyFlushesBeforeReserving; ++i) {
      files.write(2, 1, "-");
      files.flush_writes_that_may_fail();
    }
    const int sent_before = faults.writes();
    for (const auto& [position, bytes] : c.writes) files.write(2, position, bytes);
    std::string message;
    try {
      files.flush_writes_that_may_fail();
    } catch (const ProgramEnd& end) {
      message = end.reason;
    }
    EXPECT_EQ(faults.writes() - sent_before, c.writes_sent);
    EXPECT_EQ(message, c.message);
    EXPECT_GE(faults.reservations(), 1);
    if (message.empty()) {
      files.close_all();
      EXPECT_EQ(folder.contents("OUT")->substr(0, 3), c.writes.size() == 3 ? "aXc" : "abc");
    }
  }
}

TEST_F(FileTableFaults, AbandoningDropsTheUnfinishedFilesBufferAndRemovesIt) {
  FaultFileSystem faults(folder_, {});
  {
    FileTable files(faults);
    files.open("KRSXLIB.M01", 2);
    files.set_unfinished("KRSXLIB.M01");
    files.write(2, 1, "partial");
    files.open("KRSX.LB0", 1);  // sends the first bytes on
    files.write(2, 8, " and more");
    files.abandon_unfinished();
    EXPECT_FALSE(files.is_open(1));
  }
  EXPECT_FALSE(folder_.exists("KRSXLIB.M01"));
  EXPECT_EQ(faults.writes(), 1);  // " and more" never went out
  EXPECT_EQ(folder_.contents("KRSX.LB0"), std::string(100, 's'));
}

}  // namespace
}  // namespace krsx
