#include "console/run_dialogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/fakes/fault_file_system.h"
#include "testing/fakes/memory_file_system.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx {
namespace {

// A display that notes what reached it and whether it was closed.
class NotingDisplay : public NullDisplay {
 public:
  void printed(std::string_view sjis) override { shown += sjis; }
  void close(const TextPlane&, const GraphicsPlane&) override { closed = true; }
  std::string shown;
  bool closed = false;
};

// A dialogue that has begun an output file and kept an earlier one, then ends as `end` says.
struct RunRig {
  explicit RunRig(FaultPlan plan = {}) : faults(folder, std::move(plan)) {
    folder.put("KRSXLIB.HED", "finished header");
  }
  ProgramEnd run(const std::function<void(Console&)>& ending, EndRules rules = {}) {
    return run_dialogue(
        Machine{display, keyboard, clock, random, files},
        [&](Console& console) {
          console.files().open("KRSXLIB.M01", 2);
          console.files().set_unfinished("KRSXLIB.M01");
          console.files().write(2, 1, "rows");
          ending(console);
        },
        rules);
  }
  MemoryFileSystem folder;
  FaultFileSystem faults;
  FileTable files{faults};
  NotingDisplay display;
  ScriptedLineKeyboard keyboard{{}};
  FixedClock clock{{"12:00:00"}};
  ScriptedRandom random{{0.5f}};
};

TEST(RunDialogue, TheEndDecidesTheStatusAndWhetherTheUnfinishedFileStays) {
  struct Case {
    const char* what;
    std::function<void(Console&)> ending;
    int status;
    std::string reason;
    bool unfinished_stays;
  };
  const Case cases[] = {
      {"finished",
       [](Console& c) {
         c.files().clear_unfinished();
         end_program();
       },
       0, "", true},
      {"a failure", [](Console&) { fail("KRSX.LB0: damaged"); }, 1, "KRSX.LB0: damaged", false},
      {"interrupted", [](Console&) { end_program(kStatusInterrupt, "interrupted"); }, 130,
       "interrupted", false},
      {"another exception", [](Console&) { throw std::runtime_error("out of memory"); }, 1,
       "out of memory", false},
      {"returned", [](Console& c) { c.files().clear_unfinished(); }, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRig rig;
    ProgramEnd end = rig.run(c.ending);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(rig.folder.contents("KRSXLIB.M01").has_value(), c.unfinished_stays);
    if (c.unfinished_stays) {
      EXPECT_EQ(rig.folder.contents("KRSXLIB.M01"), "rows");
    }
    EXPECT_EQ(rig.folder.contents("KRSXLIB.HED"), "finished header");
    EXPECT_FALSE(rig.files.is_open(2));
    EXPECT_TRUE(rig.display.closed);
  }
}

// The last writes go out at the end; when they fail, so does the run, and the file goes.
TEST(RunDialogue, AFailingLastWriteFailsTheRun) {
  FaultPlan full;
  full.failing_write = 1;
  RunRig rig(full);
  ProgramEnd end = rig.run([](Console&) { end_program(); });
  EXPECT_EQ(end.status, kStatusFailure);
  EXPECT_EQ(end.reason, "KRSXLIB.M01: cannot write: No space left on device");
  EXPECT_FALSE(rig.folder.contents("KRSXLIB.M01"));
}

TEST(RunDialogue, KeepingTheUnfinishedFileForTests) {
  RunRig rig;
  ProgramEnd end = rig.run([](Console&) { fail("stop"); }, EndRules{.keep_unfinished_file = true});
  EXPECT_EQ(end.status, kStatusFailure);
  EXPECT_EQ(rig.folder.contents("KRSXLIB.M01"), "rows");
  EXPECT_EQ(rig.files.unfinished(), "KRSXLIB.M01");
}

// A buffered write that fails ends the run before anything more reaches the display: the
// screen shows what it showed when every write went out at once.
TEST(RunDialogue, ABufferedWriteThatFailsEndsTheRunBeforeTheNextPrint) {
  FaultPlan full;
  full.failing_write = 1;
  full.write_error = EFBIG;
  RunRig rig(full);
  ProgramEnd end = rig.run([](Console& c) {
    c.print("converted");
    ADD_FAILURE() << "the print went on";
  });
  EXPECT_EQ(end.reason, "KRSXLIB.M01: cannot write: File too large");
  EXPECT_EQ(rig.display.shown, "");
  EXPECT_FALSE(rig.folder.contents("KRSXLIB.M01"));
}

}  // namespace
}  // namespace krsx
