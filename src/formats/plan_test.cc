/*
 * Runs plan texts through read and parse_piece, and a built series through write and back again.
 * Most texts come from course_line and plan_with, which put course n on line n, so the line
 * numbers in the expected messages follow from the course numbers unless a case adds lines in
 * front. fault_lines turns a Reading's faults into plain strings, so the wording, places and order
 * of the messages are all compared exactly.
 */
#include "formats/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krsx::plan {
namespace {

// Ten pieces that read well at every position.
constexpr const char* kPieces = "M05-0 M12-3R M07-1 M07-2 M16-4R M01-5 M03-6 M09-7 M11-8 M14-9";

// Nothing is checked here, so the same helper also makes faulty lines: course 0 or 9, or a course
// of nine or eleven pieces.
std::string course_line(int course, const std::string& pieces = kPieces) {
  return "course " + std::to_string(course) + ": " + pieces + "\n";
}

// Courses 1 to 8 with the given line in place of course `replaced` (0: none replaced).
std::string plan_with(int replaced, const std::string& line) {
  std::string text;
  for (int course = 1; course <= kCourses; ++course)
    text += course == replaced ? line : course_line(course);
  return text;
}

std::vector<std::string> fault_lines(const Reading& reading) {
  std::vector<std::string> lines;
  for (const Fault& fault : reading.faults) lines.push_back(fault.place() + ": " + fault.message);
  return lines;
}

// The expected lists also fix how faults combine. A word that is not a piece still counts towards
// the ten, so one bad word among ten gives a single fault, while "M05-0 \xff\x01" counts as 2
// pieces. Faults of lines come first, in line order, then the courses that no line gives. A long
// line is quoted by its first 40 characters and three dots.
TEST(PlanReadTest, TextsAndTheirFaults) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> faults;  // empty: sound
  } cases[] = {
      {"the plain form", plan_with(0, ""), {}},
      {"comments, blank lines, tabs, CR LF and a byte order mark",
       "\xEF\xBB\xBF# my series\n\n" +
           plan_with(3,
                     "course\t3 :\tM05-0  M12-3R M07-1 M07-2 M16-4R M01-5 M03-6 "
                     "M09-7 M11-8 M14-9   # the hard one\r\n"),
       {}},
      {"lines that end in a CR alone, one of them in error",
       [] {
         std::string text = "# saved by an old editor\r";
         for (int course = 1; course <= kCourses; ++course) {
           // A course with too few pieces still counts as given: the expected list has no second
           // fault for a missing course 3.
           text += course == 3 ? "course 3: M05-0\r"
                               : "course " + std::to_string(course) + ": " + kPieces + "\r";
         }
         return text;
       }(),
       {"line 4: course 3 has 1 piece; a course has ten"}},
      {"courses in any order and no final line end",
       course_line(8) + course_line(2) + course_line(1) + course_line(4) + course_line(3) +
           course_line(7) + course_line(6) + "course 5: " + kPieces,
       {}},
      {"chain marks on mirrored pieces",
       plan_with(2,
                 course_line(
                     2, "M05-0 M12-3R=140 M07-1R=137 M07-2 M16-4R M01-5 M03-6 M09-7 M11-8 M14-9")),
       {}},
      {"a word that is not a piece",
       plan_with(3, course_line(3, "M05-0 M12-3R M07-1 M7-2 M16-4R M01-5 M03-6 M09-7 M11-8 M14-9")),
       {"line 3: \"M7-2\" is not a piece: a piece reads M, the library number in two digits, -, "
        "the "
        "piece number and R when it is mirrored, as M05-3 or M12-4R"}},
      {"lower case, a mark on a piece used as stored, a stray letter",
       plan_with(
           1, course_line(1, "m05-0 M12-3=137 M07-1r M07-2X M16-4R M01-5 M03-6 M09-7 M11-8 M14-9")),
       {"line 1: \"m05-0\" is not a piece: a piece reads M, the library number in two digits, -, "
        "the piece "
        "number and R when it is mirrored, as M05-3 or M12-4R",
        "line 1: \"M12-3=137\" is not a piece: a piece reads M, the library number in two digits, "
        "-, the "
        "piece number and R when it is mirrored, as M05-3 or M12-4R",
        "line 1: \"M07-1r\" is not a piece: a piece reads M, the library number in two digits, -, "
        "the piece "
        "number and R when it is mirrored, as M05-3 or M12-4R",
        "line 1: \"M07-2X\" is not a piece: a piece reads M, the library number in two digits, -, "
        "the piece "
        "number and R when it is mirrored, as M05-3 or M12-4R"}},
      {"nine pieces",
       plan_with(4, course_line(4, "M05-0 M12-3R M07-1 M07-2 M16-4R M01-5 M03-6 M09-7 M14-9")),
       {"line 4: course 4 has 9 pieces; a course has ten"}},
      {"eleven pieces",
       plan_with(4, course_line(4, std::string(kPieces) + " M14-9")),
       {"line 4: course 4 has 11 pieces; a course has ten"}},
      {"no pieces",
       plan_with(4, "course 4:\n"),
       {"line 4: course 4 has 0 pieces; a course has ten"}},
      {"a course twice and one missing",
       plan_with(6, course_line(2)),
       {"line 6: course 2 is given again (first on line 2)",
        "course 6: no line gives this course; a plan has courses 1 to 8"}},
      {"course 9 and course 0",
       plan_with(8, course_line(9)) + course_line(0),
       {"line 8: course 9: the courses are numbered 1 to 8",
        "line 9: course 0: the courses are numbered 1 to 8",
        "course 8: no line gives this course; a plan has courses 1 to 8"}},
      {"lines that are no course lines",
       plan_with(5, "Course 5: " + std::string(kPieces) + "\n") + "course five:\n" + "M05-0\n",
       {"line 5: \"Course 5: M05-0 M12-3R M07-1 M07-2 M16-4...\" is not a course line: a line "
        "reads course N: and ten pieces",
        "line 9: \"course five:\" is not a course line: a line reads course N: and ten pieces",
        "line 10: \"M05-0\" is not a course line: a line reads course N: and ten pieces",
        "course 5: no line gives this course; a plan has courses 1 to 8"}},
      {"bytes that are not text",
       plan_with(7, "course 7: M05-0 \xff\x01\n"),
       {"line 7: \"\\xff\\x01\" is not a piece: a piece reads M, the library number in two digits, "
        "-, the "
        "piece number and R when it is mirrored, as M05-3 or M12-4R",
        "line 7: course 7 has 2 pieces; a course has ten"}},
      {"an empty text",
       "",
       {"course 1: no line gives this course; a plan has courses 1 to 8",
        "course 2: no line gives this course; a plan has courses 1 to 8",
        "course 3: no line gives this course; a plan has courses 1 to 8",
        "course 4: no line gives this course; a plan has courses 1 to 8",
        "course 5: no line gives this course; a plan has courses 1 to 8",
        "course 6: no line gives this course; a plan has courses 1 to 8",
        "course 7: no line gives this course; a plan has courses 1 to 8",
        "course 8: no line gives this course; a plan has courses 1 to 8"}},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.text);
    // EXPECT, not ASSERT, so one failing case does not hide those after it; the case's name tells
    // them apart.
    EXPECT_EQ(fault_lines(reading), c.faults) << c.what;
  }
}

TEST(PlanReadTest, AFileOfFaultyLinesListsAHundredAndCountsTheRest) {
  std::string text;
  for (int line = 0; line < 5000; ++line) text += "x\n";
  const Reading reading = read(text);
  // The limit holds for the faults of lines; the missing courses are listed on top of it. ASSERT
  // stops the test here, so back() below is not called on an empty list.
  ASSERT_EQ(reading.faults.size(), kMostFaultsListed + kCourses)
      << "then the eight courses no line gives";
  EXPECT_EQ(reading.faults.back().place(), "course 8");
  // Only faults of lines are counted here: with a hundred listed, 4900 remain.
  EXPECT_EQ(reading.more_faults, 5000 - static_cast<int>(kMostFaultsListed));
  EXPECT_FALSE(reading.sound());
}

TEST(PlanReadTest, PiecesAreReadAsWritten) {
  const Reading reading = read(plan_with(
      2, course_line(2, "M05-0 M12-3R=140 M07-1R=137 M80-2 M16-4R M01-5 M03-6 M09-7 M11-8 M14-9")));
  ASSERT_TRUE(reading.sound());
  // The series is indexed from 0, so course 2 is entry 1, as in lines[1] below, whose value is a
  // line number counted from 1.
  const Course& course = reading.series[1];
  EXPECT_EQ(course[0], (Piece{5, 0, false, Chain::carried}));
  EXPECT_EQ(course[1], (Piece{12, 3, true, Chain::next_140}));
  EXPECT_EQ(course[2], (Piece{7, 1, true, Chain::next_137}));
  EXPECT_EQ(course[3], (Piece{80, 2, false, Chain::carried}));
  EXPECT_EQ(course[4], (Piece{16, 4, true, Chain::carried}));
  EXPECT_EQ(reading.lines[1], 2);
  // Out-of-range numbers still read: which pieces exist is for the builder to say.
  EXPECT_EQ(parse_piece("M00-F"), (Piece{0, 15, false, Chain::carried}));
  // The piece number is a single hexadecimal digit: A is 10, and the R after it is the mirror
  // mark.
  EXPECT_EQ(parse_piece("M99-AR"), (Piece{99, 10, true, Chain::carried}));
  EXPECT_FALSE(parse_piece("M05-3R=138"));
  EXPECT_FALSE(parse_piece("M05-"));
  EXPECT_FALSE(parse_piece("M005-3"));
}

TEST(PlanWriteTest, WrittenPlansReadBackTheSame) {
  Series series{};
  for (int course = 0; course < kCourses; ++course) {
    for (int position = 0; position < kPositions; ++position) {
      Piece& piece = series[course][position];
      // Eight courses of ten give each piece its own library number, from 1 at the first to 80 at
      // the last, so a swapped or shifted piece shows up in the comparison.
      piece.library = 1 + (course * 10 + position) % 80;
      piece.piece = position == 0 ? 0 : position == 9 ? 9 : position;
      piece.reversed = (course + position) % 3 == 0;
      // Only mirrored pieces get a chain mark, because read rejects one on a piece used as stored.
      // Course 1, position 9 is mirrored (9 % 3 is 0) and gets next_137 (9 % 8 is 1); position 5,
      // where mirrored, gets next_140.
      if (piece.reversed && position % 4 == 1)
        piece.chain = position % 8 == 1 ? Chain::next_137 : Chain::next_140;
    }
  }
  const std::string text = write(series, {"made by a test", ""});
  // Each remark becomes a line behind "# ", and the empty one a bare "#" with no space after it.
  EXPECT_TRUE(text.starts_with("# made by a test\n#\ncourse 1: M01-0R M02-1 M03-2 M04-3R"));
  const Reading reading = read(text);
  ASSERT_TRUE(reading.sound());
  EXPECT_EQ(reading.series, series);
  EXPECT_EQ(label(series[0][1]), "M02-1");
  EXPECT_EQ(label(Piece{12, 4, true, Chain::next_140}), "M12-4R=140");
}

}  // namespace
}  // namespace krsx::plan
