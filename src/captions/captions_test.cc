/*
 * Checks the captions at two levels: single UTF-8 lines, as a transcript has them, and whole text
 * planes, as a display reads them. The line tests run a table of rows through line_captions and
 * uncaptioned, so that a row fails both on a wrong caption and on Japanese left over. The screen
 * tests build a plane with screen(), which leaves the cursor behind the text written last; that
 * position decides whether a prompt counts as waiting. One test keeps a ScreenCaptioner through a
 * series of changes and holds it against screen_captions, which starts afresh at each call.
 */
#include "captions/captions.h"

#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/case_names.h"

namespace krsx::captions {
namespace {

// One row of the table: a line and the captions expected from it, left to right. An empty list
// does not mean that the text is unknown: a menu line and the first line of a two-line text are
// found but bring no caption of their own.
struct LineCase {
  const char* name;
  const char* line;  // UTF-8, as a screen row or a transcript line shows it
  std::vector<std::string> captions;
};

// clang-format off
const LineCase kLines[] = {
    {"CountPrompt", " ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)はいくつまでありますか(8〜80)? 16",
     {"How far do your KRSXLIB.M* files go? Type 8 to 80, Enter | 0 quits"}},
    {"OutputExists", "  KRSX.MAKが存在します。", {"KRSX.MAK exists already."}},
    {"FirstLineOfTwo", "  KRSX.MAKを新規作成しますので", {}},
    {"DeleteFirst", "  まず、現行ファイル(KRSX.MAK)を削除します。よろしいですか？",
     {"KRSX.MAK is made anew, so the present one is deleted first. All right?"}},
    {"MissingHeader", "       KRSXLIB.HEDがありません。",
     {"KRSXLIB.HED is missing: run KRSXLIB first to make the library files."}},
    {"MissingLibrary", "KRSXLIB.M07がありません。", {"KRSXLIB.M07 is missing: passed over."}},
    {"DamagedLibrary", "KRSXLIB.M12が壊れてます。", {"KRSXLIB.M12 is damaged: passed over."}},
    {"NoPieceConnects", "つながるﾋﾟｰｽがありません。KRSX.MAKを削除して終了します。 何かキーを押して下さい",
     {"No piece connects: KRSX.MAK is deleted and the program ends. Any key"}},
    {"PressAnyKey", " 　　　何かキーを押して下さい", {"Press any key."}},
    {"LegendRow", "道 草 水", {"Yellow road, green grass, cyan water"}},
    {"TwoDigitCourse", " COURSE NO 12", {"Course 12"}},
    {"PieceLabel", " M_LIB M05-A", {"Piece M05-A (library 5, piece A)"}},
    {"MenuLine", "NEXT = N or↓", {}},
    {"SearchCounter", "SERCH 1234", {"Searching: 1234 fitting pieces passed over, used in this series."}},
    {"SearchStuck", "SERCH 手詰まり", {"Search stuck: every fitting piece is used; earlier ones may come again."}},
    {"CourseMakerEnd", "終了しました", {"Finished: KRSX.MAK is complete. Any key ends the program."}},
    {"LibraryMakerEnd", "    終了しました。", {"Finished."}},
    {"MissingSeriesWithAnswer", "       KRSX.LB5abc　がありません。", {"KRSX.LB5abc is missing."}},
    {"LibraryRange", "    KRSXLIB.M73 〜 KRSXLIB.M80 にﾗｲﾌﾞﾗﾘｨ化します。",
     {"The series becomes the library files KRSXLIB.M73 to KRSXLIB.M80."}},
    {"FullWidthCourse", "    コース　８をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)? n",
     {"Make course 8 into a library file? Enter: yes | N skip it | Q quit"}},
    {"Searching", "                  コース　１     検索中", {"Course 1: searching the series file."}},
    {"NotConverted", "    コース　３ は変換できません: krsx.vd3 がありません",
     {"Course 3 is not converted: the series file has no krsx.vd3 section."}},
    {"MapError", "    MAP ERROR LINE 49 : 000000000000000000000000000",
     {"Map error: no lane passes row 49, a piece's edge."}},
    {"TwoTextsOnALine", "KRSXLIB.M01がありません。 KRSXLIB.M02が壊れてます。",
     {"KRSXLIB.M01 is missing: passed over.", "KRSXLIB.M02 is damaged: passed over."}},
    {"EnglishOnly", " COURSE MAKER KRSXMAK.EXE V1.10 for KRSX", {}},
};
// clang-format on

class LineCaptions : public ::testing::TestWithParam<LineCase> {};

// The two checks complete each other. The captions alone could not tell a known text without a
// caption from an unknown one: "NEXT = N or↓" gives an empty list either way, and only the empty
// result of uncaptioned shows that its arrow is covered.
TEST_P(LineCaptions, CaptionEveryTextOfTheLine) {
  const LineCase& c = GetParam();
  EXPECT_EQ(line_captions(c.line), c.captions);
  EXPECT_EQ(uncaptioned(c.line), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, LineCaptions, ::testing::ValuesIn(kLines), test::CaseName());

// The first text of the line is in the table and the second is not, so just the second comes back,
// without the blank between them, which is ASCII. A line of ASCII alone has nothing to report.
TEST(Captions, NameTheJapaneseTheyDoNotKnow) {
  EXPECT_EQ(uncaptioned("KRSXLIB.M01がありません。 未知の文"), "未知の文");
  EXPECT_EQ(uncaptioned("abc"), "");
}

// The lines are those whose captions come out long, filled with wide values, since a number or
// file name put into a caption adds to its width.
TEST(Captions, FitOneRowInAscii) {
  // The longest values the dialogues put in: a five-digit counter, a long answer left out.
  for (const char* line :
       {" ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)はいくつまでありますか(8〜80)", "SELECT ?", "OK (Y/N)",
        "  まず、現行ファイル(KRSX.MAK)を削除します。よろしいですか？", "SERCH 99999",
        "    KRSXLIB.M73 〜 KRSXLIB.M80 にﾗｲﾌﾞﾗﾘｨ化します。",
        "コース　８をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)",
        "コース　８ は変換できません: krsx.md8 がありません",
        "つながるﾋﾟｰｽがありません。KRSX.MAKを削除して終了します。 何かキーを押して下さい"}) {
    for (const std::string& caption : line_captions(line)) {
      EXPECT_LE(caption.size(), static_cast<std::size_t>(kCaptionWidth)) << caption;
      // Blank to tilde is the printable ASCII range. It also makes the size check above valid:
      // with one byte to a column, size() is the width on the screen.
      for (char c : caption) EXPECT_TRUE(c >= ' ' && c <= '~') << caption;
    }
  }
}

// Writes the rows in the order given, not from top to bottom, each from column 1. The cursor stays
// behind the last one, so a test that needs a waiting prompt must list the prompt last. The plane
// takes Shift-JIS, hence the conversion.
TextPlane screen(const std::vector<std::pair<int, std::string>>& rows) {
  TextPlane text;
  for (const auto& [row, utf8] : rows) {
    text.locate(row, 1);
    text.put(sjis(utf8));
  }
  return text;
}

// Row 14 comes last in the list so that the cursor ends behind "SELECT ? " and the prompt is the
// one waited on. The messages still come in screen order, row 16 before row 24, and rows 3, 5 and
// 6 are joined into the one closing line about course and piece.
TEST(Captions, OfTheSearchScreenNameThePromptTheMessagesThePieceAndTheLegend) {
  TextPlane text = screen({{3, " COURSE NO 1 "},
                           {5, " M_LIB M05-3"},
                           {6, " REVERSE"},
                           {9, "NEXT = N or↓"},
                           {16, " ﾘﾋﾟｰﾄ"},
                           {20, "道 草 水 "},
                           {21, "雪 障害 "},
                           {22, "ｵｲﾙ,ﾀﾞ-ﾄ他 "},
                           {24, "KRSXLIB.M09がありません。"},
                           {14, "SELECT ? "}});
  ScreenCaptions shown = screen_captions(text, true);
  EXPECT_EQ(shown.waiting, "Y take | N/Down next | a number: that library | A auto | Q quit");
  EXPECT_EQ(shown.messages, (std::vector<std::string>{
                                "Repeat: every fitting piece has been shown; the list starts over.",
                                "KRSXLIB.M09 is missing: passed over.",
                                "Course 1, piece M05-3 (library 5, piece 3), mirrored"}));
  EXPECT_FALSE(shown.legend.empty());
  // One waiting line, three messages and one legend line make five; the three legend rows share a
  // single caption, and the menu line adds none.
  EXPECT_EQ(shown.lines().size(), 5u);
  // While the program works nothing is waited for.
  EXPECT_EQ(screen_captions(text, false).waiting, "");

  ShownPiece piece = shown_piece(text);
  EXPECT_EQ(piece.title(), "Piece M05-3, mirrored");
}

// A captioner asked at every frame keeps the texts of the rows it has seen: whatever changes
// between the frames, it says what a fresh look says.
TEST(Captions, AskedFrameAfterFrameSayWhatAFreshLookSays) {
  // Texts appear, are replaced and are blanked out again. The blanks are as wide as the text they
  // cover, as in row 6 with its eight columns, so a captioner that held on to a row's old texts
  // would still report the mark after it has gone.
  const std::vector<std::pair<int, std::string>> changes = {{5, " M_LIB M05-3"},
                                                            {6, " REVERSE"},
                                                            {16, " ﾘﾋﾟｰﾄ"},
                                                            {6, "        "},
                                                            {5, " M_LIB M12-4"},
                                                            {14, "SELECT ? "},
                                                            {16, "        "},
                                                            {24, "KRSXLIB.M09がありません。"},
                                                            {5, " V_LIB M12-0"},
                                                            {14, "         "},
                                                            {24, "                          "}};
  TextPlane text = screen({{3, " COURSE NO 1 "}, {20, "道 草 水 "}});
  // Made once, outside the loop: its kept rows must live from one change to the next for the test
  // to mean anything.
  ScreenCaptioner captioner;
  for (const auto& [row, utf8] : changes) {
    text.locate(row, 1);
    text.put(sjis(utf8));
    // Writing the change moved the cursor to that row. "SELECT ? " fills columns 1 to 9 of row 14,
    // so column 10 is where the cursor stands when that prompt waits. While the row is blank, the
    // same position has no prompt.
    text.locate(14, 10);
    // The second question meets a plane that has not changed since the first, so the kept rows are
    // used at once, with the other value of waiting.
    for (bool waiting : {true, false}) {
      const ScreenCaptions kept = captioner.captions(text, waiting);
      const ScreenCaptions fresh = screen_captions(text, waiting);
      EXPECT_EQ(kept.lines(), fresh.lines()) << row << " " << utf8;
      // Compared by itself because lines() does not carry at_prompt.
      EXPECT_EQ(kept.at_prompt, fresh.at_prompt) << row << " " << utf8;
    }
  }
}

// The cursor is set on row 10, which holds no text, so the waiting line has to come from the key
// text in row 9. That text then stays out of the messages. The file name in row 5, where a piece
// label can stand, is not taken for one, and the title is empty.
TEST(Captions, OfAKeyWaitComeFromItsTextWhereNoPromptWaits) {
  TextPlane text = screen({{5, " KRSXLIB.HED"},
                           {7, "       KRSXLIB.HEDがありません。"},
                           {9, " 　　　何かキーを押して下さい"}});
  text.locate(10, 1);
  ScreenCaptions shown = screen_captions(text, true);
  EXPECT_EQ(shown.waiting, "Press any key.");
  EXPECT_EQ(shown.messages,
            (std::vector<std::string>{
                "KRSXLIB.HED is missing: run KRSXLIB first to make the library files."}));
  EXPECT_EQ(shown_piece(text).title(), "");
}

// Row 6 holds only blanks where the mark would stand, so the title ends after the name.
TEST(Captions, ShownPieceIsNotMirroredWithoutTheMark) {
  TextPlane text = screen({{5, " M_LIB M80-9"}, {6, "       "}});
  EXPECT_EQ(shown_piece(text).title(), "Piece M80-9");
}

}  // namespace
}  // namespace krsx::captions
