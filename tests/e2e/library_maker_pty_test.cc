// KRSXLIB in a pseudo-terminal, read back through a terminal emulator: the dialogue's texts at
// their rows, columns and colours, and the ways out of a run in the middle of a library file.
#include <gtest/gtest.h>

#include <string>

#include "formats/library.h"
#include "generator/damage.h"
#include "testing/library_expect.h"
#include "testing/process.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

// Drives the program at KRSXLIB_PATH through a PtyScreen and checks text, colour and cell
// positions, then how a signal ends a run. Each step waits for a prompt or question before it
// reads the screen or types, because the program draws on its own time and an early look could see
// a half-drawn screen. Map errors placed by with_map_error hold the program at a known point with
// a library begun. The prompts end in a blank, which the expected row texts lack.
const std::string kSeriesPrompt = "(0-9,QUIT= Q)? ";
const std::string kCoursePrompt = "(YES= ANY /Next= N/ QUIT= Q)? ";
const std::string kMapErrorPrompt = "続けますか(YES= ANY/QUIT= Q)? ";

GeneratedSeries with_map_error(const char* option) {
  generator::Damage damage;
  EXPECT_TRUE(generator::add_damage(damage, option)) << option;
  return GeneratedSeries(21, damage);
}

std::string marks_of(const std::string& row) {
  std::string marks;
  for (char cell : row) marks += library::is_obstacle(static_cast<std::uint8_t>(cell)) ? '1' : '0';
  return marks;
}

TEST(LibraryMakerPty, DialogueTextsAtTheirRowsColumnsAndColours) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  GeneratedSeries series = with_map_error("map-error=md1:50");
  TempDir dir;
  write_file(dir / "KRSX.LB0", series.file.bytes);
  PtyScreen screen(dir.path(), KRSXLIB_PATH);

  ASSERT_TRUE(screen.wait_for_prompt(kSeriesPrompt)) << screen.dump();
  // rfind with position 0 tests only for a prefix, so whatever follows the banner on the row is
  // left open.
  EXPECT_EQ(screen.row_text(1).rfind(" LIBLARY MAKER KRSXLIB.EXE V1.10 for KRSXMAK ", 0), 0u);
  EXPECT_EQ(screen.colour_at(1, 2), 7);
  EXPECT_EQ(screen.row_text(3), "    ライブラリィルールに基づいたシリーズデータ(KRSX.DAT)を");
  EXPECT_EQ(screen.row_text(4), "    KRSX.LBn (n=0〜9)にﾘﾈｰﾑして下さい。");
  EXPECT_EQ(screen.colour_at(4, 5), 6);
  EXPECT_EQ(screen.row_text(6),
            "    どのシリーズ(KRSX.LBn)をライブラリィ化しますか (0-9,QUIT= Q)?");
  EXPECT_EQ(screen.colour_at(6, 5), 2);
  screen.type_line("0");

  ASSERT_TRUE(screen.wait_for_prompt(kCoursePrompt)) << screen.dump();
  EXPECT_EQ(screen.row_text(8), "    KRSXLIB.M01 〜 KRSXLIB.M08 にﾗｲﾌﾞﾗﾘｨ化します。");
  EXPECT_EQ(screen.colour_at(8, 5), 3);
  EXPECT_EQ(screen.row_text(14),
            "    コース　１をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)?");
  // Full-width characters take two columns each: from column 5, the three kana fill 5 to 10, the
  // wide blank 11 and 12, the digit 13 and 14, and the next word starts at 15.
  EXPECT_EQ(screen.screen().cell_text(14, 5), "コ");
  EXPECT_EQ(screen.screen().cell_text(14, 11), "　");
  EXPECT_EQ(screen.screen().cell_text(14, 13), "１");
  EXPECT_EQ(screen.screen().cell_width(14, 13), 2);
  EXPECT_EQ(screen.screen().cell_text(14, 15), "を");
  EXPECT_EQ(screen.colour_at(14, 13), 2);
  screen.type_line("");

  ASSERT_TRUE(screen.wait_for_prompt(kMapErrorPrompt)) << screen.dump();
  EXPECT_EQ(screen.row_text(16), std::string(18, ' ') + "コース　１     検索中");
  EXPECT_EQ(screen.screen().cell_text(16, 19), "コ");
  EXPECT_EQ(screen.colour_at(16, 19), 7);
  EXPECT_EQ(screen.row_text(17), std::string(18, ' ') + "マップ ﾗｲﾌﾞﾗﾘｨ 作成中");
  EXPECT_EQ(screen.colour_at(17, 19), 7);
  // The damaged row 50 is reported as 49, the index of the same row in rows.
  EXPECT_EQ(screen.row_text(20),
            "    MAP ERROR LINE 49 : " + marks_of(series.model.courses[0].map.rows[49]));
  EXPECT_EQ(screen.colour_at(20, 5), 5);
  EXPECT_EQ(screen.row_text(21), "    続けますか(YES= ANY/QUIT= Q)?");
  EXPECT_EQ(screen.colour_at(21, 5), 4);
  screen.type_line("y");

  for (int course = 2; course <= 8; ++course) {
    const std::string digits = "０１２３４５６７８";
    // Each full-width digit is 3 bytes in UTF-8, so course 2 takes bytes 6 to 8. Waiting for the
    // numbered question matters because kCoursePrompt is the same for every course and could match
    // the previous one.
    std::string question = "コース　" + digits.substr(static_cast<std::size_t>(3 * course), 3) +
                           "をライブラリィ化しますか";
    ASSERT_TRUE(screen.wait_for_text(question)) << screen.dump();
    // The map error and its question must be cleared by the time the next course is asked for;
    // course 1 left them on rows 20 and 21.
    EXPECT_EQ(screen.row_text(20), "") << course;
    EXPECT_EQ(screen.row_text(21), "") << course;
    screen.type_line("");
  }
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
  // The progress rows are reused for each course, so at the end they show course 8.
  EXPECT_EQ(screen.row_text(16), std::string(18, ' ') + "コース　８     検索中");
  EXPECT_EQ(screen.row_text(17), std::string(18, ' ') + "マップ ﾗｲﾌﾞﾗﾘｨ 作成中");
  EXPECT_EQ(screen.row_text(18), std::string(18, ' ') + "方 向  ﾗｲﾌﾞﾗﾘｨ 作成中");
  EXPECT_EQ(screen.colour_at(18, 19), 7);
  EXPECT_TRUE(screen.screen().contains("    終了しました。")) << screen.dump();
  for (int course = 1; course <= 8; ++course) {
    EXPECT_TRUE(read_file(dir / library::file_name(course)) == series.library_file(course))
        << course;
  }
}

// Ctrl-C and SIGTERM at the map error question, while the library file is half written.
TEST(LibraryMakerPty, InterruptWhileALibraryIsWrittenRemovesItAndSaysWhy) {
  for (const StopCase& c : kCtrlCAndSigterm) {
    // Row 300 of map 2 stops the run at a question after KRSXLIB.M01 is finished and while the
    // library of course 2 is being written. The signal therefore arrives at a fixed point, and the
    // listing below can demand that M01 stays and M02 is absent.
    GeneratedSeries series = with_map_error("map-error=md2:300");
    TempDir dir;
    write_file(dir / "KRSX.LB0", series.file.bytes);
    PtyScreen screen(dir.path(), KRSXLIB_PATH);
    ASSERT_TRUE(library_maker_past_course_1(screen));
    ASSERT_TRUE(screen.wait_for_text("コース　２を")) << screen.dump();
    screen.type_line("");
    ASSERT_TRUE(screen.wait_for_prompt(kMapErrorPrompt)) << screen.dump();
    deliver(screen, c.signal_number);
    ASSERT_TRUE(screen.wait_for_exit()) << c.name << screen.dump();
    // Status and reason differ by signal, so both come from the stop case.
    EXPECT_EQ(screen.exit_status(), c.status) << c.name;
    EXPECT_NE(screen.output().find(c.reason), std::string::npos) << c.name;
    EXPECT_EQ(file_names(dir.path()),
              (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01"}))
        << c.name;
    EXPECT_TRUE(read_file(dir / "KRSXLIB.M01") == series.library_file(1)) << c.name;
  }
}

}  // namespace
}  // namespace krsx::test
