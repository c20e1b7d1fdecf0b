/*
 * Plays the dialogue from scripted answers and compares the files, screen, end status and state
 * that it leaves. The answers are consumed in the order of the run: library count, output
 * question, piece offers, closing key. A script that stops early makes the run end with status 1,
 * except at the closing key wait, and several tests use this to look at a run halfway. Row numbers
 * in the checks follow from the lines printed since the last clear or locate.
 */
#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/course_maker_rig.h"

namespace krsx {
namespace {

using test::Rig;

using test::concat;
using test::repeated;

// Where a text begins in a row, or npos.
std::size_t find_in(const std::string& row, const std::string& text) { return row.find(text); }

// Every position starts its offers afresh: positions 2 to 9 with piece 1.
std::string all_from_library_one(const Rig& rig) {
  std::array<test::CourseShows, 8> courses;
  for (auto& course : courses) {
    // The ten positions of a course: piece 0 opens it, piece 9 closes it, and library 1's piece 1,
    // unreversed, fills the eight between.
    for (int piece : {0, 1, 1, 1, 1, 1, 1, 1, 1, 9}) course.push_back({1, piece, false, true});
  }
  return test::expected_series(
      rig.file("KRSXLIB.HED"), [&](int n) { return rig.file(library::file_name(n)); }, courses);
}

TEST(CourseMakerRun, AcceptingEveryFirstOfferBuildsEightCoursesFromLibraryOne) {
  // Eight courses of ten positions need 80 acceptances; with the count, the output question and
  // the closing key that makes 83 answers.
  Rig rig(concat({{"8", "Y"}, repeated("Y", 80), {""}}));
  rig.put_series_files(8);
  const ProgramEnd end = rig.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_FALSE(rig.files.unfinished().has_value());
  EXPECT_EQ(rig.keyboard.consumed(), 83u);
  EXPECT_EQ(test::difference(rig.file("KRSX.MAK"), all_from_library_one(rig)), "");

  EXPECT_EQ(rig.row(23).substr(0, 12), sjis("終了しました"));
  // finish_series sets no colour, so its text keeps the one in force after the last direction
  // pass.
  EXPECT_EQ(rig.colour(23, 1), 6);
  EXPECT_EQ(rig.row(3).substr(0, 13), " COURSE NO 8 ");
  EXPECT_EQ(rig.colour(3, 2), 7);
  EXPECT_EQ(rig.row(5).substr(0, 13), " V_LIB M01-9 ");
  EXPECT_EQ(rig.colour(5, 2), 6);
  // make_course blanks this row before the direction pass, and no piece of this run is reversed,
  // so it stays empty.
  EXPECT_EQ(rig.row(6).substr(0, 9), std::string(9, ' '));
}

TEST(CourseMakerRun, LegendStandsUnderThePreviewInItsColours) {
  Rig rig(concat({{"8", "Y"}, repeated("Y", 80), {""}}));
  rig.put_series_files(8);
  rig.run();
  EXPECT_EQ(rig.row(20).substr(0, 9), sjis("道 草 水 "));
  EXPECT_EQ(rig.row(21).substr(0, 8), sjis("雪 障害 "));
  EXPECT_EQ(rig.row(22).substr(0, 12), sjis("ｵｲﾙ,ﾀﾞ-ﾄ他  "));
  // Columns count bytes: a full-width character takes two and the space one, so the second word of
  // rows 20 and 21 starts at column 4.
  const int expected[][3] = {{20, 1, 6}, {20, 4, 2}, {20, 7, 3},
                             {21, 1, 7}, {21, 4, 4}, {22, 1, 1}};
  for (const auto& [row, column, colour] : expected) {
    EXPECT_EQ(rig.colour(row, column), colour) << "row " << row << " column " << column;
  }
}

TEST(CourseMakerRun, ClosingKeyWaitTakesTheEndOfInputAsItsKey) {
  // The script has no answer for the closing key. By then put_in_place has run, so the end of
  // input can no longer cost the series.
  Rig rig(concat({{"8", "Y"}, repeated("Y", 80)}));
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 0);
  EXPECT_EQ(test::difference(rig.file("KRSX.MAK"), all_from_library_one(rig)), "");
}

struct CountCase {
  std::vector<std::string> answers;
  float kept;   // the count kept when the dialogue goes on
  int prompts;  // how often the count was asked
};

TEST(CourseMakerLibraryCount, OutOfRangeIsAskedAgainAndZeroEndsAtOnce) {
  // The accepted range is above 7 up to and including 80, which lets 7.5 through unrounded. In the
  // second case 7, 81 and -1 are refused, so 8 is the answer to the fourth prompt.
  const CountCase cases[] = {
      {{"0"}, 0, 1},
      {{"7", "81", "-1", "8", "Q"}, 8, 4},
      {{"80", "Q"}, 80, 1},
      {{"7.5", "Q"}, 7.5f, 1},
  };
  for (const CountCase& c : cases) {
    Rig rig(c.answers);
    EXPECT_EQ(rig.run().status, 0);
    EXPECT_EQ(rig.probe.state.library_count, c.kept);
    int prompts = 0;
    // Prompts are counted on the screen, which works because the run ends with 0 or Q, before
    // check_header_file clears it.
    for (int r = 1; r <= 24; ++r) {
      if (find_in(rig.row(r), sjis(" ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)はいくつまでありますか(8〜80)? ")) == 0) {
        ++prompts;
        EXPECT_EQ(rig.colour(r, 1), 2);
        EXPECT_EQ(rig.row(r - 1).substr(0, 40), sjis(" １シリーズにつきﾗｲﾌﾞﾗﾘｨの数は８コです。"));
      }
    }
    EXPECT_EQ(prompts, c.prompts) << c.answers.front();
    // The check that follows the count makes no file, and Q leaves none.
    EXPECT_FALSE(rig.has("KRSX.MAK")) << c.answers.front();
  }
}

TEST(CourseMakerOutputCheck, AnEarlierSeriesIsNamedAndKeptUnlessTheAnswerIsY) {
  // N goes back to the library count, not to the output question, so a second count must come
  // before Q.
  Rig rig({"8", "N", "8", "Q"});
  rig.put("KRSX.MAK", "old series");
  EXPECT_EQ(rig.run().status, 0);
  EXPECT_EQ(rig.file("KRSX.MAK"), "old series");
  // The banner and a blank line fill rows 1 and 2, the count rows 3 and 4, and the check rows 5 to
  // 11. The second round takes nine rows more, so its check starts at 5 + 9 = 14.
  for (int first : {5, 14}) {  // the same question follows the second count
    EXPECT_EQ(rig.row(first), std::string(80, ' '));
    EXPECT_EQ(rig.row(first + 1).substr(0, 24), sjis("  KRSX.MAKが存在します。"));
    EXPECT_EQ(rig.colour(first + 1, 3), 6);
    EXPECT_EQ(rig.row(first + 3).substr(0, 30), sjis("  KRSX.MAKを新規作成しますので"));
    EXPECT_EQ(rig.colour(first + 3, 3), 3);
    EXPECT_EQ(rig.row(first + 4).substr(0, 60),
              sjis("  まず、現行ファイル(KRSX.MAK)を削除します。よろしいですか？"));
    EXPECT_EQ(rig.row(first + 6).substr(0, 26), "  YES= Y  NO= N  QUIT= Q? ");
    EXPECT_EQ(rig.colour(first + 6, 3), 3);
  }
}

TEST(CourseMakerOutputCheck, OnlyTheSixOneLetterAnswersAreRecognised) {
  Rig rig({"8", "yes", "", "no", "YY", "q"});
  rig.put("KRSX.MAK", "old series");
  EXPECT_EQ(rig.run().status, 0);
  // The count, four refused answers and the final q make six; an empty answer is refused like a
  // wrong word and has no default.
  EXPECT_EQ(rig.keyboard.consumed(), 6u);
  EXPECT_EQ(rig.file("KRSX.MAK"), "old series");
}

TEST(CourseMakerOutputCheck, AnEmptyOutputFileIsTreatedAsAbsent) {
  Rig rig({"8", "N", "8", "Q"});
  rig.put("KRSX.MAK", "");
  EXPECT_EQ(rig.run().status, 0);
  // check_output_file decides by length, not existence, so a file of 0 bytes gets the wording for
  // a new file.
  EXPECT_EQ(rig.row(6).substr(0, 44), sjis("  KRSX.MAKを新規作成します。よろしいですか？"));
  EXPECT_EQ(rig.colour(6, 3), 3);
  // The checks neither make nor remove a file: the empty one stays as it was.
  EXPECT_EQ(rig.folder.contents("KRSX.MAK"), "");
}

TEST(CourseMakerOutputCheck, AnswerNLeavesNoFileWhenThereWasNone) {
  Rig rig({"8", "n"});
  EXPECT_EQ(rig.run().status, 1);  // the input ends at the count asked again
  EXPECT_FALSE(rig.has("KRSX.MAK"));
}

TEST(CourseMakerHeaderCheck, MissingOrEmptyHeaderEndsAfterAKeyAndIsDeleted) {
  for (bool empty_file : {false, true}) {
    Rig rig({"8", "Y", ""});
    rig.put("KRSX.MAK", "old series");
    if (empty_file) rig.put("KRSXLIB.HED", "");
    // A missing header is an ordinary end with status 0, unlike the damaged one below, which is a
    // failure.
    EXPECT_EQ(rig.run().status, 0);
    EXPECT_EQ(rig.keyboard.consumed(), 3u);
    EXPECT_FALSE(rig.has("KRSXLIB.HED"));
    // Y asked to replace the earlier series, which happens only once a new one is whole.
    EXPECT_EQ(rig.file("KRSX.MAK"), "old series");
    // check_header_file clears the screen first, so these rows count from a fresh banner: the file
    // name is placed on row 5, and blank lines put the message on row 7 and the key prompt on row
    // 9.
    EXPECT_EQ(rig.row(1).substr(0, 41), " COURSE MAKER KRSXMAK.EXE V1.10 for KRSX ");
    EXPECT_EQ(rig.colour(1, 2), 7);
    EXPECT_EQ(rig.row(5).substr(0, 13), " KRSXLIB.HED ");
    EXPECT_EQ(rig.row(7).substr(0, 32), sjis("       KRSXLIB.HEDがありません。"));
    EXPECT_EQ(rig.colour(7, 8), 4);
    EXPECT_EQ(rig.row(9).substr(0, 29), sjis(" 　　　何かキーを押して下さい"));
  }
}

TEST(CourseMakerHeaderCheck, TheChecksLeaveNoEmptyOutputFile) {
  // The header check ends the run before start_output, the step that first creates the output.
  Rig rig({"8", "Y", ""});
  EXPECT_EQ(rig.run().status, 0);
  EXPECT_FALSE(rig.has("KRSX.MAK"));
}

TEST(CourseMakerHeaderCheck, AHeaderShorterThanASectionHeaderIsAFailure) {
  Rig rig({"8", "Y"});
  // These 14 bytes pass the check for an empty file but are fewer than the 32 of a section header.
  // copy_header_file therefore fails after the output has been opened, and the header file itself
  // is kept.
  rig.put("KRSXLIB.HED", "krsx.lgo short");
  const ProgramEnd end = rig.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.reason.find("KRSXLIB.HED"), std::string::npos);
  EXPECT_EQ(rig.files.unfinished(), "KRSX.MAK");  // so run_program removes it
  EXPECT_EQ(rig.file("KRSXLIB.HED"), "krsx.lgo short");
}

TEST(CourseMakerRun, TheOutputIsUnfinishedWhileCoursesAreMade) {
  // 35 acceptances finish three courses and half of the fourth; the input then ends at the offer
  // for position 6.
  Rig rig(concat({{"8", "Y"}, repeated("Y", 35)}));
  rig.put_series_files(8);
  const ProgramEnd end = rig.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(rig.files.unfinished(), "KRSX.MAK");
}

TEST(CourseMakerRun, SeriesPieceCountCarriesOverWhileAutoAndPreviewDoNot) {
  // Course 1 is left to auto mode after its first piece; course 2 asks again.
  Rig rig(concat({{"8", "Y", "Y", "A"}, {"Y"}}), {"12:00:01"}, {0.13f, 0.27f, 0.44f});
  rig.put_series_files(8);
  const ProgramEnd end = rig.run();
  EXPECT_EQ(end.status, 1);  // the input ends in course 2
  EXPECT_EQ(rig.probe.state.course_number, 2);
  // Course 1 gives ten pieces, the Y in course 2 the eleventh, and the offer still waiting for an
  // answer the twelfth.
  EXPECT_EQ(rig.probe.state.series_piece_count, 12);  // the candidate on screen counts
  // make_course clears the flag after each search; otherwise course 2 would draw its pieces
  // without asking.
  EXPECT_FALSE(rig.probe.state.auto_flag);
  // Library 1, piece 0, not reversed is (1 * 10 + 0) * 2 + 0 = 20, and place 11 is the first after
  // course 1's ten.
  EXPECT_EQ(rig.probe.state.series_history[11], 20);  // course 2 starts with library 1 as stored
}

}  // namespace
}  // namespace krsx
