/*
 * Checks automatic choice on its own: the draw of library and piece, the orientation taken from
 * the clock, and the check against pieces already used in the series. Each test gives a Rig fixed
 * times and random fractions or sets the probe's state, calls one method and reads the state back.
 * The repeat tests call the method several times in a row, because the repeat count and the start
 * of the history window carry over from one call to the next.
 */
#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/course_maker_rig.h"

namespace krsx {
namespace {

using test::Rig;

constexpr CourseMaker::Stage kFirstPiece = CourseMaker::Stage::first_piece;
constexpr CourseMaker::Stage kSearch = CourseMaker::Stage::search;

struct Choice {
  int library;
  int piece;
};

// Makes one random choice in a fresh Rig. `settled` is the number of positions already filled, so
// 9 means that position 10 is being chosen.
Choice choose(float count, CourseMaker::Stage stage, int settled, std::vector<std::string> times,
              std::vector<float> fractions) {
  Rig rig({}, std::move(times), std::move(fractions));
  rig.probe.state.library_count = count;
  rig.probe.state.stage = stage;
  rig.probe.state.course_position = settled;
  rig.probe.random_choice();
  return {rig.probe.state.library_number, rig.probe.state.piece_number};
}

TEST(RandomChoice, MapsDrawValuesToLibrariesAndPieces) {
  struct Case {
    const char* what;
    float count;
    CourseMaker::Stage stage;
    int settled;
    std::vector<std::string> times;
    std::vector<float> fractions;
    int library;
    int piece;
  };
  // A draw is fraction * 100 plus the units digit of the seconds, rounded; the library is the draw
  // modulo N, plus 1. So 0.99 at second 59 gives 99 + 9 = 108, 108 % 8 = 4, library 5. A piece is
  // the draw modulo 10, and 0 or 9 sends both draws back: 40 and 109 are refused, then 20 and 27
  // give library 5, piece 7. In the row with two times, 53 gives library 6 and 54 gives piece 4.
  const Case cases[] = {
      {"108 with N = 8 gives library 5", 8, kFirstPiece, 0, {"12:34:59"}, {0.99f}, 5, 0},
      {"0 gives library 1", 8, kFirstPiece, 0, {"12:34:50"}, {0.0f}, 1, 0},
      {"7.5 divides by 8, so library 8 can be drawn",
       7.5f,
       kFirstPiece,
       0,
       {"12:34:50"},
       {0.07f},
       8,
       0},
      {"with N = 80, 109 gives library 30", 80, kFirstPiece, 0, {"12:34:59"}, {0.999f}, 30, 0},
      {"the seconds' units digit is added to every draw",
       8,
       kFirstPiece,
       0,
       {"12:34:53"},
       {0.04f},
       8,
       0},
      {"positions 2 to 9: library, then piece", 8, kSearch, 3, {"12:34:50"}, {0.20f, 0.27f}, 5, 7},
      {"a piece draw of 40 draws both again",
       8,
       kSearch,
       3,
       {"12:34:50"},
       {0.10f, 0.40f, 0.20f, 0.27f},
       5,
       7},
      {"a piece draw of 109 draws both again",
       8,
       kSearch,
       3,
       {"12:34:59"},
       {0.01f, 0.999f, 0.11f, 0.18f},
       5,
       7},
      {"every draw reads the clock afresh",
       8,
       kSearch,
       3,
       {"00:00:03", "00:00:04"},
       {0.5f, 0.5f},
       6,
       4},
      {"position 10 takes the last piece", 8, kSearch, 9, {"12:34:50"}, {0.20f, 0.27f}, 5, 9},
  };
  for (const Case& c : cases) {
    const Choice choice = choose(c.count, c.stage, c.settled, c.times, c.fractions);
    EXPECT_EQ(choice.library, c.library) << c.what;
    EXPECT_EQ(choice.piece, c.piece) << c.what;
  }
}

TEST(ReversePreference, ReversedOnlyWhenTheSecondsAreAMultipleOfThree) {
  const std::pair<const char*, int> cases[] = {
      {"12:34:57", 1}, {"12:34:58", 0}, {"12:34:00", 1}, {"12:34:59", 0}, {"12:34:03", 1}};
  for (const auto& [time, flag] : cases) {
    Rig rig({}, {time});
    // Starts from the opposite value, so the test fails if the method leaves the flag alone.
    rig.probe.state.reverse_flag = 1 - flag;
    rig.probe.reverse_preference();
    EXPECT_EQ(rig.probe.state.reverse_flag, flag) << time;
  }
}

// A search state with accepted pieces 1 to accepted and a candidate of the given code at place
// accepted + 1; history entry 10 holds that code too.
void set_history(test::CourseMakerProbe& m, int accepted, int code) {
  // Fillers from 1001 up cannot equal the codes used here. Entry 10 is written after the loop,
  // which would otherwise overwrite it. The piece count includes the candidate, although its own
  // place in the history is not filled in.
  for (int place = 1; place <= accepted; ++place) m.state.series_history[place] = 1000 + place;
  m.state.series_history[10] = code;
  m.state.series_piece_count = accepted + 1;
  m.state.course_position = 4;
  m.state.course_plan[4].piece_code = code;
}

TEST(RepeatCheck, TheThirtiethRepeatHalvesTheHistoryAndTheNextForgetsIt) {
  // The window moves to half the piece count, a half rounding to the even number: 25 / 2 = 12.5
  // gives 12, and 26 / 2 gives 13.
  for (const auto& [accepted, half] : {std::pair{24, 12}, std::pair{25, 13}}) {
    Rig rig({});
    test::CourseMakerProbe& m = rig.probe;
    set_history(m, accepted, 246);
    m.state.repeat_count = 28;
    EXPECT_FALSE(m.repeat_check());  // the 29th repeat is refused quietly
    EXPECT_EQ(m.state.history_window_start, 0);
    // The count is shown before it is raised, so the 29th repeat still displays 28.
    EXPECT_EQ(rig.row(16).substr(0, 9), "SERCH 28 ");

    EXPECT_FALSE(m.repeat_check());  // the 30th is the dead end
    EXPECT_EQ(m.state.repeat_count, 30);
    EXPECT_EQ(m.state.history_window_start, half) << "S = " << accepted + 1;
    EXPECT_EQ(rig.row(16).substr(0, 15), sjis("SERCH 手詰まり "));
    EXPECT_EQ(rig.colour(16, 1), 4);
    // The message is red on the screen, but the current colour is put back to 2 for whatever is
    // printed next.
    EXPECT_EQ(rig.console.text().colour(), 2);

    // The first place compared is the one after the window start, here 13 or 14.
    m.state.series_history[half + 1] = 246;  // still a repeat inside the halved window
    EXPECT_FALSE(m.repeat_check());
    EXPECT_EQ(m.state.repeat_count, 31);
    // From the 31st repeat the window starts at the piece count less 1, which leaves out all
    // accepted pieces.
    EXPECT_EQ(m.state.history_window_start, accepted);

    EXPECT_TRUE(m.repeat_check());  // only its own place is left to compare
    EXPECT_EQ(m.state.repeat_count, 0);
  }
}

TEST(RepeatCheck, ShowsTheCountAndPassesANewCode) {
  Rig rig({});
  test::CourseMakerProbe& m = rig.probe;
  set_history(m, 12, 246);
  m.state.series_history[10] = 300;
  m.state.repeat_count = 5;
  EXPECT_TRUE(m.repeat_check());
  // Blanks are printed over the row first, so nothing of a longer text remains behind the number.
  EXPECT_EQ(rig.row(16).substr(0, 15), "SERCH 5        ");
  EXPECT_EQ(m.state.repeat_count, 0);
}

TEST(RepeatCheck, TheSamePieceTheOtherWayRoundIsNoRepeat) {
  Rig rig({});
  test::CourseMakerProbe& m = rig.probe;
  set_history(m, 12, 246);
  // The lowest bit of a code is the orientation, so 246 and 247 are one piece both ways round.
  m.state.course_plan[4].piece_code = 247;
  EXPECT_TRUE(m.repeat_check());
}

TEST(RepeatCheck, ComparesOnlyPiecesAcceptedAfterTheWindowStart) {
  Rig rig({});
  test::CourseMakerProbe& m = rig.probe;
  set_history(m, 24, 246);
  m.state.history_window_start = 10;  // place 10 holds the same code, but lies before the window
  EXPECT_TRUE(m.repeat_check());
  m.state.history_window_start = 9;
  EXPECT_FALSE(m.repeat_check());
  // The passing call before it set the count back to 0, so this repeat is the first of a new run.
  EXPECT_EQ(m.state.repeat_count, 1);
}

}  // namespace
}  // namespace krsx
