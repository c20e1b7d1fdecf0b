#include <gtest/gtest.h>

#include <csignal>

#include "console/signals.h"
#include "testing/fakes/fault_file_system.h"

#include "console/sjis.h"
#include "formats/library.h"
#include "testing/library_maker_rig.h"

namespace krsx::test {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class MainRoutine : public ::testing::Test {
 protected:
  void write_series(const std::string& name = "KRSX.LB0") { folder.write(name, series.bytes()); }
  MemoryFolder folder;
  TestSeries series;
};

TEST_F(MainRoutine, ConvertsEveryCourseIntoLibraryFilesAndHeaderFile) {
  write_series();
  HeadlessRun run(folder, convert_all());
  EXPECT_EQ(run.end.status, 0) << run.end.reason;
  EXPECT_EQ(folder.read("KRSXLIB.HED"), series.header_bytes());
  for (int course = 1; course <= 8; ++course) {
    std::optional<std::string> file = folder.read(library::file_name(course));
    ASSERT_TRUE(file) << course;
    EXPECT_EQ(file->size(), 28144u);
    EXPECT_TRUE(*file == series.library(course)) << "course " << course;
  }
  EXPECT_EQ(run.display.beeps, 1);
  EXPECT_NE(run.transcript().find("    終了しました。"), std::string::npos);
}

TEST_F(MainRoutine, ScreenOfACourseConversion) {
  write_series();
  HeadlessRun run(folder, answers("0", {"", "q"}));
  // Answer 0 is the series digit, answer 1 the first course question.
  EXPECT_EQ(trimmed(run.row_at_answer(1, 1)).rfind(" LIBLARY MAKER KRSXLIB.EXE V1.10", 0), 0u);
  EXPECT_EQ(run.colour_at_answer(1, 1, 2), 7);
  EXPECT_EQ(trimmed(run.row_at_answer(1, 3)),
            "    ライブラリィルールに基づいたシリーズデータ(KRSX.DAT)を");
  EXPECT_EQ(run.colour_at_answer(1, 3, 5), 6);
  EXPECT_EQ(trimmed(run.row_at_answer(1, 6)),
            "    どのシリーズ(KRSX.LBn)をライブラリィ化しますか (0-9,QUIT= Q)? 0");
  EXPECT_EQ(run.colour_at_answer(1, 6, 5), 2);
  EXPECT_EQ(trimmed(run.row_at_answer(1, 8)), "    KRSXLIB.M01 〜 KRSXLIB.M08 にﾗｲﾌﾞﾗﾘｨ化します。");
  EXPECT_EQ(run.colour_at_answer(1, 8, 5), 3);
  EXPECT_EQ(trimmed(run.row_at_answer(1, 14)),
            "    コース　１をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)?");
  EXPECT_EQ(run.colour_at_answer(1, 14, 5), 2);
  // The question of course 2, with the progress of course 1 still shown.
  EXPECT_EQ(trimmed(run.row_at_answer(2, 14)),
            "    コース　２をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)?");
  EXPECT_EQ(trimmed(run.row_at_answer(2, 16)), "");
  // The progress lines of the last course stay at the end of the run.
  HeadlessRun one(folder, convert_all());
  EXPECT_EQ(trimmed(one.row(16)), std::string(18, ' ') + "コース　８     検索中");
  EXPECT_EQ(trimmed(one.row(17)), std::string(18, ' ') + "マップ ﾗｲﾌﾞﾗﾘｨ 作成中");
  EXPECT_EQ(trimmed(one.row(18)), std::string(18, ' ') + "方 向  ﾗｲﾌﾞﾗﾘｨ 作成中");
  EXPECT_EQ(one.colour(17, 19), 7);
  EXPECT_EQ(one.colour(16, 19), 7);
}

TEST_F(MainRoutine, SeriesDigitAndNamesOfTheLibraries) {
  struct Case {
    std::string answer;
    std::string input;
    std::string heading;
    int first_library;
  } cases[] = {
      {"0", "KRSX.LB0", "    KRSXLIB.M01 〜 KRSXLIB.M08 にﾗｲﾌﾞﾗﾘｨ化します。", 1},
      {"9", "KRSX.LB9", "    KRSXLIB.M73 〜 KRSXLIB.M80 にﾗｲﾌﾞﾗﾘｨ化します。", 73},
      {"5abc", "KRSX.LB5", "    KRSXLIB.M41 〜 KRSXLIB.M48 にﾗｲﾌﾞﾗﾘｨ化します。", 41},
      {"3", "krsx.lb3", "    KRSXLIB.M25 〜 KRSXLIB.M32 にﾗｲﾌﾞﾗﾘｨ化します。", 25},
  };
  for (const Case& c : cases) {
    MemoryFolder here;
    here.write(c.input, series.bytes());
    HeadlessRun run(here, answers(c.answer, {"", "Q"}));
    EXPECT_EQ(run.end.status, 0) << c.answer << run.end.reason;
    EXPECT_EQ(trimmed(run.row_at_answer(1, 8)), c.heading);
    EXPECT_TRUE(here.read(library::file_name(c.first_library)) == series.library(1)) << c.answer;
    std::vector<std::string> expected = {"KRSXLIB.HED", library::file_name(c.first_library),
                                         c.input};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(here.names(), expected);
  }
}

TEST_F(MainRoutine, AnswersThatStartOverOrEnd) {
  write_series();
  // An empty answer and one without a leading digit clear the screen and ask again; Q ends.
  for (std::string stop : {"Q", "q"}) {
    HeadlessRun run(folder, {"", "x", "\x82\x4f", stop});
    EXPECT_EQ(run.end.status, 0);
    EXPECT_EQ(run.keyboard.screens.size(), 4u);
    EXPECT_EQ(trimmed(run.row_at_answer(3, 6)),
              "    どのシリーズ(KRSX.LBn)をライブラリィ化しますか (0-9,QUIT= Q)?");
    EXPECT_EQ(run.display.beeps, 1);
    EXPECT_EQ(trimmed(run.row(8)), "    終了しました。");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"KRSX.LB0"});
  }
}

TEST_F(MainRoutine, MissingOrEmptySeriesFileIsReportedAndRemoved) {
  folder.write("KRSX.LB4", "");
  // The key after the message is a whole line from the script.
  HeadlessRun run(folder, {"5abc", "", "4", "any key", "Q"});
  EXPECT_EQ(run.end.status, 0);
  EXPECT_NE(run.transcript().find("       KRSX.LB5abc　がありません。\n"
                                  " 　　　何かキーを押して下さい"),
            std::string::npos)
      << run.transcript();
  EXPECT_NE(run.transcript().find("       KRSX.LB4　がありません。"), std::string::npos);
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(MainRoutine, SkippedCoursesKeepTheirFilesAndQuitKeepsEarlierOnes) {
  write_series();
  folder.write("KRSXLIB.M02", "old library 2");
  folder.write("KRSXLIB.M04", "old library 4");
  folder.write("KRSXLIB.HED", "old header that is longer than the new one" + std::string(500, '!'));
  HeadlessRun run(folder, answers("0", {"no", "N", "quit", "Q"}));
  EXPECT_EQ(run.end.status, 0);
  EXPECT_EQ(folder.read("KRSXLIB.HED"), series.header_bytes());
  EXPECT_TRUE(folder.read("KRSXLIB.M01") == series.library(1));
  EXPECT_EQ(folder.read("KRSXLIB.M02"), "old library 2");
  EXPECT_TRUE(folder.read("KRSXLIB.M03") == series.library(3));
  EXPECT_EQ(folder.read("KRSXLIB.M04"), "old library 4");
  EXPECT_FALSE(folder.read("KRSXLIB.M05"));
  EXPECT_EQ(run.display.beeps, 2);  // the skip and the end
}

TEST_F(MainRoutine, SkippingEveryCourseStillWritesTheHeaderFile) {
  write_series();
  HeadlessRun run(folder, answers("0", std::vector<std::string>(8, "n")));
  EXPECT_EQ(run.end.status, 0);
  EXPECT_EQ(folder.read("KRSXLIB.HED"), series.header_bytes());
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED"}));
  EXPECT_EQ(run.display.beeps, 9);
}

TEST_F(MainRoutine, EndOfInputWhileAskingLeavesFinishedFilesOnly) {
  write_series();
  HeadlessRun run(folder, answers("0", {"", ""}));
  EXPECT_EQ(run.end.status, 1);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M02"}));
}

// A signal the moment an output file is made: the file was marked unfinished before, so the run
// removes it and no empty library or header file is left for the course maker to stumble on.
TEST_F(MainRoutine, ASignalAsAnOutputIsMadeLeavesNoEmptyFile) {
  install_signal_handlers();
  const struct {
    const char* name;
    std::vector<std::string> left;
  } cases[] = {
      {"KRSXLIB.HED", {"KRSX.LB0"}},
      {"KRSXLIB.M01", {"KRSX.LB0", "KRSXLIB.HED"}},
      {"KRSXLIB.M03", {"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFolder here;
    here.write("KRSX.LB0", series.bytes());
    FaultPlan plan;
    plan.signalling_open = c.name;
    FaultFileSystem faults(here.file_system(), plan);
    HeadlessRun run(faults, convert_all());
    EXPECT_EQ(run.end.status, 128 + SIGTERM) << run.end.reason;
    EXPECT_EQ(here.names(), c.left);
  }
}

// An output larger than the file table's write buffer reaches the file system in the same
// pieces as if every row had been written through the table: a write that fails is the one of
// the file whose bytes filled the buffer, and nothing of it is left.
TEST_F(MainRoutine, AHeaderFileLargerThanTheWriteBufferGoesOutAsTheBufferFills) {
  series.lgo.data = std::string(70 * 1024, 'L');
  write_series();
  {
    MemoryFolder here;
    here.write("KRSX.LB0", series.bytes());
    HeadlessRun run(here, convert_all());
    ASSERT_EQ(run.end.status, 0) << run.end.reason;
    EXPECT_TRUE(here.read("KRSXLIB.HED") == series.header_bytes());
    EXPECT_TRUE(here.read("KRSXLIB.M01") == series.library(1));
  }
  // The logo section fills the buffer at once; the music section goes as the file is put in
  // place; the third write is the first library file's.
  const struct {
    int failing_write;
    const char* reason;
    std::vector<std::string> left;
  } cases[] = {
      {1, "KRSXLIB.HED: cannot write: No space left on device", {"KRSX.LB0"}},
      {2, "KRSXLIB.HED: cannot write: No space left on device", {"KRSX.LB0"}},
      {3, "KRSXLIB.M01: cannot write: No space left on device", {"KRSX.LB0", "KRSXLIB.HED"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing_write);
    MemoryFolder here;
    here.write("KRSX.LB0", series.bytes());
    FaultPlan plan;
    plan.failing_write = c.failing_write;
    FaultFileSystem faults(here.file_system(), plan);
    HeadlessRun run(faults, convert_all());
    EXPECT_EQ(run.end.status, 1);
    EXPECT_EQ(run.end.reason, c.reason);
    EXPECT_EQ(here.names(), c.left);
  }
}

// Each output reaches the disk before it takes its name, and the folder with the new names
// before the program waits for somebody: at every question after a file was made when each answer
// is typed at its question, once at the end when the answers were all there before.
TEST_F(MainRoutine, OutputsReachTheDiskBeforeTheirNamesAndTheFolderBeforeSomebodyWaits) {
  for (const bool typed_ahead : {false, true}) {
    SCOPED_TRACE(typed_ahead ? "answers typed ahead" : "each answer typed at its question");
    MemoryFolder here;
    here.write("KRSX.LB0", series.bytes());
    FaultFileSystem disk(here.file_system(), FaultPlan{});
    HeadlessRun run(disk, convert_all(), typed_ahead);
    ASSERT_EQ(run.end.status, 0) << run.end.reason;
    const std::vector<std::string>& steps = disk.disk_steps();
    int renames = 0;
    int folder_syncs = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] == "sync folder") ++folder_syncs;
      if (!steps[i].starts_with("rename ")) continue;
      ++renames;
      const std::string part = steps[i].substr(7, steps[i].find(' ', 7) - 7);
      ASSERT_GT(i, 0u);
      EXPECT_EQ(steps[i - 1], "sync " + part);
    }
    EXPECT_EQ(renames, 9);  // the header file and eight libraries
    // Typed at the questions: the header file and each library but the last are followed by a
    // question; the last library by the end of the run.
    EXPECT_EQ(folder_syncs, typed_ahead ? 1 : 9);
    EXPECT_EQ(steps.back(), "sync folder");
  }
}

// The folder's failure to reach the disk ends the run as a failed write of the file last put in
// place, before the screen asks anything more.
TEST_F(MainRoutine, AFolderThatCannotReachTheDiskFailsTheRunNamingTheFile) {
  write_series();
  FaultPlan plan;
  plan.folder_sync_error = EIO;
  FaultFileSystem disk(folder.file_system(), plan);
  HeadlessRun run(disk, convert_all());
  EXPECT_EQ(run.end.status, 1);
  EXPECT_EQ(run.end.reason, "KRSXLIB.HED: cannot write: Input/output error");
}

}  // namespace
}  // namespace krsx::test
