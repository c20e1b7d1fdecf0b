#include <gtest/gtest.h>

#include "formats/library.h"
#include "testing/library_maker_rig.h"

namespace krsx::test {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string marks_of(const std::string& row) {
  std::string marks;
  for (char byte : row) marks += library::is_obstacle(static_cast<std::uint8_t>(byte)) ? '1' : '0';
  return marks;
}

class LaneCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Row 50 has no obstacle tile at all; row 451 has them only in columns 1 and 25.
    series.maps[0].rows[49] = blocked_row();
    std::string edges = blocked_row();
    edges[0] = edges[24] = static_cast<char>(kWall);
    series.maps[0].rows[450] = edges;
    // A direction grid is never tested, even where its digits read as obstacle tiles.
    series.directions[0].rows[49] = std::string(25, '1') + "\r\n";
    folder.write("KRSX.LB0", series.bytes());
  }
  MemoryFolder folder;
  TestSeries series;
};

TEST_F(LaneCheck, MapErrorDialogueShowsTheRowAndItsMarks) {
  HeadlessRun run(folder, answers("0", {"", "yes", "", "Q"}));
  ASSERT_EQ(run.end.status, 0) << run.end.reason;
  // Answer 2 is the first map error.
  EXPECT_EQ(trimmed(run.row_at_answer(2, 20)),
            "    MAP ERROR LINE 49 : " + marks_of(blocked_row()));
  EXPECT_EQ(run.colour_at_answer(2, 20, 5), 5);
  EXPECT_EQ(trimmed(run.row_at_answer(2, 21)), "    続けますか(YES= ANY/QUIT= Q)?");
  EXPECT_EQ(run.colour_at_answer(2, 21, 5), 4);
  EXPECT_EQ(trimmed(run.row_at_answer(3, 20)),
            "    MAP ERROR LINE 450 : 100000000000000000000000100");
  // The dialogue is cleared afterwards.
  EXPECT_EQ(trimmed(run.row_at_answer(4, 20)), "");
  EXPECT_EQ(trimmed(run.row_at_answer(4, 21)), "");
  // Going on writes "111" like any other code.
  std::string file = *folder.read("KRSXLIB.M01");
  EXPECT_TRUE(file == series.library(1));
  EXPECT_EQ(file.substr(0, 6), "000111");
  EXPECT_EQ(file.substr(12425, 6), "111000");
}

TEST_F(LaneCheck, OnlyTheSingleLetterQStops) {
  for (std::string stop : {"Q", "q"}) {
    MemoryFolder dir;
    dir.write("KRSX.LB0", series.bytes());
    HeadlessRun run(dir, answers("0", {"", stop}));
    EXPECT_EQ(run.end.status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED"}));
    EXPECT_EQ(run.transcript().find("終了しました"), std::string::npos);
    EXPECT_EQ(run.display.beeps, 0);
  }
  HeadlessRun run(folder, answers("0", {"", "quit", "q!"}));
  EXPECT_EQ(run.end.status, 1);  // the input ended at the question of course 2
  EXPECT_TRUE(folder.read("KRSXLIB.M01") == series.library(1));
}

TEST_F(LaneCheck, QuitAtAMapErrorKeepsEarlierLibraries) {
  TestSeries here;
  here.maps[2].rows[100] = blocked_row();  // course 3, row 101
  MemoryFolder dir;
  dir.write("KRSX.LB0", here.bytes());
  std::string old = "an older library of course 3";
  dir.write("KRSXLIB.M03", old);
  HeadlessRun run(dir, answers("0", {"", "", "", "Q"}));
  EXPECT_EQ(run.end.status, 0);
  EXPECT_EQ(trimmed(run.row_at_answer(4, 20)).rfind("    MAP ERROR LINE 100 : ", 0), 0u);
  // The library being written goes; the older one of its course stays as it was.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01",
                                                   "KRSXLIB.M02", "KRSXLIB.M03"}));
  EXPECT_EQ(dir.read("KRSXLIB.M03"), old);
}

TEST_F(LaneCheck, EndOfInputAtAMapErrorRemovesTheLibraryBeingWritten) {
  HeadlessRun run(folder, answers("0", {""}));
  EXPECT_EQ(run.end.status, 1);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED"}));
}

}  // namespace
}  // namespace krsx::test
