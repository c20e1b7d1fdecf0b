/*
 * Tests the course editor by comparing it with the series builder and the krsxtool functions that
 * it has to agree with, and by pinning its messages and its fill word for word. Two kinds of
 * library set feed the tests: the generated demo files, and small sets whose entry and exit codes
 * are rewritten so that the offers can be worked out by hand. A test usually opens a set, brings
 * the draft to a state with choose, clear, fill or load_plan, and then reads offers, states, plan
 * text, bytes or pictures. The demo files are shared by the whole run, so a test that needs other
 * bytes changes a copy.
 */
#include "editor/course_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>

#include "formats/library.h"
#include "formats/series.h"
#include "formats/series_build.h"
#include "tool/demo_files.h"
#include "tool/library_set.h"
#include "tool/render.h"
#include "tool/series_check.h"

namespace krsx::editor {
namespace {

using ::testing::HasSubstr;
using Kind = PositionState::Kind;

std::map<std::string, std::string> demo_set() {
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : tool::demo_files(1, true)) files[name] = std::move(bytes);
  return files;
}

// Built at the first call and then kept for the whole run, so references and pointers into it,
// such as those the library lookups return, stay valid. It is const: a test that wants a damaged
// or renamed file copies the map first.
const std::map<std::string, std::string>& demo() {
  static const std::map<std::string, std::string> files = demo_set();
  return files;
}

// Writes the codes of a piece into its header line in the map library: the rule reads nothing
// else, so a fixture of a few libraries with chosen codes shows each case of it.
void set_codes(std::string& file, int piece, const std::string& entry, const std::string& exit) {
  // The position is counted from 1, hence the 1 taken off. Exactly six bytes are overwritten, so
  // entry and exit must have three characters each; anything else would shift the rest of the file
  // and change its length.
  file.replace(static_cast<std::size_t>(library::header_line_position(piece) - 1), 6, entry + exit);
}

// Two libraries: library 1 runs on lane 1 (lane 3 mirrored), library 2 on lane 3 (lane 1
// mirrored); library 1's piece 4 leaves by lane 2, where nothing enters, and its piece 5 by no
// lane at all; library 2's piece 8 crosses from lane 1 to lane 3 (from 3 to 1 mirrored).
std::map<std::string, std::string> lane_set() {
  std::map<std::string, std::string> files = {{"KRSXLIB.HED", demo().at("KRSXLIB.HED")}};
  for (int number : {1, 2}) {
    std::string file = demo().at(library::file_name(number));
    // A mirrored piece has its codes read backwards: 011 becomes 110 and 110 becomes 011. That is
    // why a mirrored piece of one library connects to a stored piece of the other.
    const std::string lane = number == 1 ? "011" : "110";
    set_codes(file, 0, "000", lane);
    for (int piece = 1; piece <= 8; ++piece) set_codes(file, piece, lane, lane);
    set_codes(file, 9, lane, "000");
    // The special pieces are written after the loop above, which would otherwise overwrite them
    // with the plain lane codes.
    if (number == 1) {
      set_codes(file, 4, lane, "101");
      set_codes(file, 5, lane, "111");
    } else {
      set_codes(file, 8, "011", "110");
    }
    files[library::file_name(number)] = file;
  }
  return files;
}

// Keeps the order of the offers, so a comparison with a list checks the promised order too: by
// library, stored before mirrored.
std::vector<std::string> labels(const std::vector<Offer>& offers) {
  std::vector<std::string> out;
  for (const Offer& offer : offers) out.push_back(plan::label(offer.piece));
  return out;
}

// EXPECT does not stop a test: when the set is refused the editor still comes back, without
// libraries, and the calls that follow fail as well. The first failure reported is the one to
// read.
CourseEditor opened(const std::map<std::string, std::string>& files) {
  CourseEditor editor;
  Result<std::string> summary = editor.open(files);
  EXPECT_TRUE(summary) << summary.message();
  return editor;
}

// Every candidate of the set that the series builder's checker passes at the position, after
// the pieces of the draft before it: what the editor must offer there.
std::set<std::string> accepted_by_builder(const CourseEditor& editor,
                                          const std::map<std::string, std::string>& files,
                                          int course, int position) {
  // Works by trying everything: 16 libraries, 10 pieces and 2 directions make 320 candidates, each
  // checked against the draft. It uses nothing of the editor but its draft, so a mistake in the
  // editor's own choice of offers cannot hide here.
  std::set<std::string> accepted;
  series_build::LibraryFiles libraries = [&](int number) -> const std::string* {
    auto found = files.find(library::file_name(number));
    return found == files.end() ? nullptr : &found->second;
  };
  for (int number = 1; number <= 16; ++number) {
    for (int piece = 0; piece <= 9; ++piece) {
      for (bool reversed : {false, true}) {
        // A checker carries what it knows from piece to piece, so each candidate needs a new one
        // that has been fed the same pieces before it.
        series_build::Checker checker(libraries, false);
        bool unknown = false;
        std::vector<series_build::Fault> faults;
        for (int c = 1; c <= course; ++c) {
          // Earlier courses are fed whole and the candidate's own course only up to the position
          // before it. For course 2, position 3 that is 10 + 2 = 12 slots.
          for (int p = 1; p <= plan::kPositions && (c < course || p < position); ++p) {
            const Slot& slot = editor.draft()[c - 1][p - 1];
            if (slot) {
              checker.check(*slot, c, p);
            } else {
              // An empty slot must be reported too; skipped silently, the piece after it would be
              // judged against the piece before the gap.
              checker.gap();
            }
          }
        }
        // Read before the candidate is checked, while it still speaks of what stands before the
        // position. Without a known exit there, a candidate without faults does not count as
        // accepted, because the editor offers nothing after an empty position.
        unknown = !checker.previous_exit();
        const plan::Piece candidate{number, piece, reversed, plan::Chain::carried};
        faults = checker.check(candidate, course, position);
        if (!unknown && faults.empty()) accepted.insert(plan::label(candidate));
      }
    }
  }
  return accepted;
}

// Makes 48 probes, four in each of 12 rounds, with a fixed seed so that a failure can be run
// again. The offers are compared as sets, since only membership matters here; the order is checked
// in the lane test.
TEST(CourseEditor, OffersExactlyWhatTheSeriesBuilderAcceptsAtRandomPositionsOfRandomPlans) {
  CourseEditor editor = opened(demo());
  std::mt19937 draw(20);
  for (int round = 0; round < 12; ++round) {
    ASSERT_TRUE(editor.load_plan(""));  // an empty plan: every course unfinished
    ASSERT_TRUE(editor.fill(draw()));
    // Some positions emptied again, so that offers after gaps are covered too.
    for (int cleared = 0; cleared < 6; ++cleared) {
      // Six draws may hit the same position twice, so this also requires that clearing an empty
      // position succeeds.
      ASSERT_TRUE(
          editor.clear(1 + static_cast<int>(draw() % 8), 1 + static_cast<int>(draw() % 10)));
    }
    for (int probe = 0; probe < 4; ++probe) {
      const int course = 1 + static_cast<int>(draw() % 8);
      const int position = 1 + static_cast<int>(draw() % 10);
      SCOPED_TRACE("round " + std::to_string(round) + ", course " + std::to_string(course) +
                   ", position " + std::to_string(position));
      Result<std::vector<Offer>> offers = editor.offered(course, position);
      // A position after a gap must give an empty list, not a refusal, or the probes that land
      // there would stop the test.
      ASSERT_TRUE(offers);
      const std::vector<std::string> offered = labels(*offers);
      EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()),
                accepted_by_builder(editor, demo(), course, position));
      // The set comparison above would hide a piece offered twice; equal sizes rule that out.
      EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()).size(), offered.size());
    }
  }
}

// The expected lists follow from the codes of lane_set. After M01-0 the exit is 011: library 1
// enters by 011 as stored and library 2 by 110, so only mirrored, except M02-8, whose stored entry
// is 011. M01-5 is absent because of its exit 111, although its entry would connect.
TEST(CourseEditor, OffersFollowThePositionTheLanesAndTheMirroredCodes) {
  CourseEditor editor = opened(lane_set());
  struct Case {
    const char* what;
    std::vector<std::string> before;  // course 1 from position 1
    std::vector<std::string> offered;
  } cases[] = {
      {"start pieces only at position 1, both ways", {}, {"M01-0", "M01-0R", "M02-0", "M02-0R"}},
      {"after lane 1: library 1 as stored, library 2 mirrored; no exit 111",
       {"M01-0"},
       {"M01-1", "M01-2", "M01-3", "M01-4", "M01-6", "M01-7", "M01-8", "M02-1R", "M02-2R", "M02-3R",
        "M02-4R", "M02-5R", "M02-6R", "M02-7R", "M02-8"}},
      {"after lane 3: the other way round",
       {"M02-0"},
       {"M01-1R", "M01-2R", "M01-3R", "M01-4R", "M01-6R", "M01-7R", "M01-8R", "M02-1", "M02-2",
        "M02-3", "M02-4", "M02-5", "M02-6", "M02-7", "M02-8R"}},
      {"nothing enters by lane 2", {"M01-0", "M01-4"}, {}},
      {"last pieces only at position 10",
       {"M01-0", "M01-1", "M01-1", "M01-1", "M01-1", "M01-1", "M01-1", "M01-1", "M01-1"},
       {"M01-9", "M02-9R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(editor.load_plan(""));
    // Ends one past the last piece chosen, which is the position asked about: with M01-0 and M01-4
    // at positions 1 and 2, the offers are those of position 3.
    int position = 1;
    for (const std::string& label : c.before)
      ASSERT_TRUE(editor.choose(1, position++, label)) << label;
    Result<std::vector<Offer>> offers = editor.offered(1, position);
    ASSERT_TRUE(offers);
    EXPECT_EQ(labels(*offers), c.offered);
  }
}

// M01-4 leaves by 101 and no piece of the set enters by 101, so nothing can follow it. It is still
// offered and may be chosen: a dead end is a mark, not a refusal.
TEST(CourseEditor, MarksThePiecesAfterWhichNoCourseCanBeCompleted) {
  CourseEditor editor = opened(lane_set());
  ASSERT_TRUE(editor.choose(1, 1, "M01-0"));
  Result<std::vector<Offer>> offers = editor.offered(1, 2);
  ASSERT_TRUE(offers);
  std::vector<std::string> dead_ends;
  for (const Offer& offer : *offers) {
    if (offer.dead_end) dead_ends.push_back(plan::label(offer.piece));
  }
  EXPECT_EQ(dead_ends, (std::vector<std::string>{"M01-4"}));
  ASSERT_TRUE(editor.choose(1, 2, "M01-4"));
  EXPECT_THAT(editor.nothing_offered_reason(1, 3),
              HasSubstr("nothing may follow the piece at course 1, position 2"));
}

// The lane set and library 3: piece 1 crosses from lane 1 to lane 2, piece 2 stays on lane 2,
// piece 3 crosses back; no last piece enters by lane 2, and its other pieces are never used.
std::map<std::string, std::string> detour_set() {
  // Library 3 is added to the lane set to give lane 2 a way in and a way out. The code 101 reads
  // the same backwards, so mirroring does not move a piece off that lane.
  std::map<std::string, std::string> files = lane_set();
  std::string file = demo().at(library::file_name(3));
  // Code 111 first takes the pieces out of play, then pieces 1 to 3 get their real codes; the
  // other order would wipe those out.
  set_codes(file, 0, "000", "111");
  for (int piece = 1; piece <= 9; ++piece) set_codes(file, piece, "111", "111");
  set_codes(file, 1, "011", "101");
  set_codes(file, 2, "101", "101");
  set_codes(file, 3, "101", "011");
  files[library::file_name(3)] = file;
  return files;
}

// Whether a piece is a dead end depends on how many positions are left. M03-1 at position 8 can go
// on with M03-3 at 9 and M01-9 at 10. At position 9 it leaves by 101 into position 10, where the
// last pieces in play enter only by 011 or 110.
TEST(CourseEditor, ADeadEndDependsOnThePositionsLeftAsThePieceAnalysisFindsIt) {
  CourseEditor editor = opened(detour_set());
  for (int position = 1; position <= 7; ++position) {
    ASSERT_TRUE(editor.choose(1, position, position == 1 ? "M01-0" : "M01-1"));
  }
  // Gives no value when the label is not offered at all, so that a missing offer fails the
  // comparison with false instead of passing as a piece that is no dead end.
  auto dead_end = [&](int position, const std::string& label) -> std::optional<bool> {
    const Result<std::vector<Offer>> offers = editor.offered(1, position);
    for (const Offer& offer : *offers) {
      if (plan::label(offer.piece) == label) return offer.dead_end;
    }
    return std::nullopt;
  };
  // Into lane 2 at position 8 the course still comes back by position 10; at position 9 not.
  EXPECT_EQ(dead_end(8, "M03-1"), false);
  // Position 9 has offers only once position 8 holds a piece, so it is filled before asking about
  // 9.
  ASSERT_TRUE(editor.choose(1, 8, "M01-1"));
  EXPECT_EQ(dead_end(9, "M03-1"), true);
  // Replacing the piece at 8 changes the exit before position 9 to 101, which is what M03-2 and
  // M03-3 enter by.
  ASSERT_TRUE(editor.choose(1, 8, "M03-1"));
  EXPECT_EQ(dead_end(9, "M03-2"), true);
  EXPECT_EQ(dead_end(9, "M03-3"), false);
  // The same places as krsxtool pieces names for these pieces.
  std::vector<tool::LibraryCodes> codes;
  for (int number : {1, 2, 3}) {
    tool::LibraryFileState state =
        tool::library_file_state(number, &detour_set().at(library::file_name(number)));
    codes.push_back(state.codes);
  }
  const tool::PieceGraph graph = tool::analyse_pieces(codes);
  // Looks the piece up as stored, not mirrored. A piece that is never a trap gives an empty list,
  // so the expected single 9 also states that position 8 is no trap for it.
  auto trap_positions = [&](int piece) {
    for (const tool::Trap& trap : graph.traps) {
      if (trap.candidate == tool::Candidate{3, piece, false}) return trap.positions;
    }
    return std::vector<int>{};
  };
  EXPECT_EQ(trap_positions(1), std::vector<int>{9});
  EXPECT_EQ(trap_positions(2), std::vector<int>{9});
}

// Each case breaks a different rule: the form of the label, the course and position ranges, the
// kind of piece, the connection, the unused exit code, a missing library and a gap before the
// position. The plan text is compared after each refusal, so a refusal that left something behind
// shows at once.
TEST(CourseEditor, RefusesWhatItCannotTakeWithTheReasonAndStaysAsItWas) {
  CourseEditor editor = opened(lane_set());
  ASSERT_TRUE(editor.choose(1, 1, "M01-0"));
  const std::string plan_before = editor.plan();
  struct Case {
    int course;
    int position;
    const char* label;
    const char* reason;
  } cases[] = {
      {1, 2, "M1-4", "\"M1-4\" is not a piece: a piece reads M, the library number in two digits"},
      {9, 1, "M01-0", "course 9: the courses are numbered 1 to 8"},
      {1, 11, "M01-9", "position 11: the positions of a course are numbered 1 to 10"},
      {1, 2, "M01-0", "course 1, position 2: M01-0: positions 2 to 9 take middle pieces, 1 to 8"},
      {1, 2, "M02-1",
       "course 1, position 2: M02-1 does not connect to M01-0 (exit 011, entry 110)"},
      {1, 2, "M01-5",
       "course 1, position 2: M01-5 has the exit code 111, which the course maker never uses"},
      {1, 2, "M05-1", "KRSXLIB.M05: missing; course 1, position 2 takes M05-1 from it"},
      {1, 4, "M01-1",
       "course 1, position 4: course 1, position 3 is empty: what may stand here depends on the "
       "piece there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Result<void> chosen = editor.choose(c.course, c.position, c.label);
    ASSERT_FALSE(chosen);
    EXPECT_THAT(chosen.message(), HasSubstr(c.reason));
    EXPECT_EQ(editor.plan(), plan_before);
  }
  EXPECT_FALSE(editor.redo());
  EXPECT_EQ(editor.redo().message(), "nothing to redo");
  EXPECT_FALSE(CourseEditor().offered(1, 1));
  // The 33 characters are the fixed opening of the message; what it goes on to say about the short
  // file is not pinned here.
  EXPECT_EQ(CourseEditor().open({{"KRSXLIB.M01", "short"}}).message().substr(0, 33),
            "no library file among the files: ");
}

TEST(CourseEditor, OpensTheLibrarySetAmongTheFilesAndLeavesShortLibraryFilesOut) {
  std::map<std::string, std::string> files = demo();  // the series KRSX.LB0 and KRSX.LB1 among them
  // Cut to 100 bytes, the file is present but incomplete. It is left out of the offers, yet
  // choosing from it names its length instead of calling it missing, so the editor has to remember
  // it.
  files["KRSXLIB.M03"].resize(100);
  files.erase("KRSXLIB.HED");
  CourseEditor editor;
  Result<std::string> summary = editor.open(files);
  ASSERT_TRUE(summary) << summary.message();
  EXPECT_EQ(
      *summary,
      "no KRSXLIB.HED (a series cannot be built without it), 15 library files (KRSXLIB.M01 to "
      "KRSXLIB.M16); 1 shorter than 28144 bytes left out");
  // Only building needs KRSXLIB.HED; filling and offering work without it.
  ASSERT_TRUE(editor.fill(1));
  for (const std::string& label : labels(*editor.offered(1, 2)))
    EXPECT_FALSE(label.starts_with("M03-")) << label;
  EXPECT_EQ(editor.choose(1, 1, "M03-0").message(),
            "KRSXLIB.M03: 100 bytes, short of the 28144 bytes of a library file; course 1, "
            "position 1 takes M03-0 from it");
  EXPECT_EQ(editor.build().message(), "KRSXLIB.HED: missing; every series begins with it");
}

TEST(CourseEditor, FindsTheLibraryFilesWhateverTheCaseOfTheirNames) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : demo()) {
    std::string lower = name;
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    files[lower] = bytes;
  }
  CourseEditor editor;
  Result<std::string> summary = editor.open(files);
  ASSERT_TRUE(summary) << summary.message();
  EXPECT_EQ(summary->find("no KRSXLIB.HED"), std::string::npos) << *summary;
  ASSERT_TRUE(editor.fill(3));
  CourseEditor exact = opened(demo());
  // The same seed on the same set gives the same pieces, so the two builds can be compared byte
  // for byte.
  ASSERT_TRUE(exact.fill(3));
  Result<std::string> built = editor.build();
  ASSERT_TRUE(built) << built.message();
  // Compared inside EXPECT_TRUE so that a failure does not print two whole series.
  EXPECT_TRUE(*built == *exact.build());
}

// Each piece is judged against the piece directly before it, even when that one is broken. M02-8
// leaves by 110, so M01-3, entering by 011, breaks; M01-6 after it still meets the exit 011 of
// M01-3 and fits. One change therefore marks one piece here, not the rest of the course.
TEST(CourseEditor, AChangeInTheMiddleMarksTheLaterPiecesThatNoLongerFitAndKeepsThem) {
  CourseEditor editor = opened(lane_set());
  const std::vector<std::string> course = {"M01-0", "M01-1", "M01-2", "M01-3", "M01-6",
                                           "M01-7", "M01-8", "M01-1", "M01-2", "M01-9"};
  for (int position = 1; position <= 10; ++position)
    ASSERT_TRUE(editor.choose(1, position, course[position - 1]));
  EXPECT_EQ(editor.state(1, 4).kind, Kind::fits);

  // Position 3 crossing over to lane 3: position 4 no longer connects; position 5 still does.
  ASSERT_TRUE(editor.choose(1, 3, "M02-8"));
  EXPECT_EQ(editor.state(1, 3).kind, Kind::fits);
  EXPECT_EQ(editor.state(1, 4).kind, Kind::broken);
  EXPECT_EQ(editor.state(1, 4).reasons,
            std::vector<std::string>{
                "course 1, position 4: M01-3 does not connect to M02-8 (exit 110, entry 011)"});
  EXPECT_EQ(editor.state(1, 5).kind, Kind::fits);
  EXPECT_EQ(editor.draft()[0][3], plan::parse_piece("M01-3"));
  EXPECT_THAT(editor.build().message(), HasSubstr("M01-3 does not connect to M02-8"));

  // Emptied, position 3 leaves position 4 unchecked rather than fitting.
  ASSERT_TRUE(editor.clear(1, 3));
  EXPECT_EQ(editor.state(1, 3).kind, Kind::empty);
  EXPECT_EQ(editor.state(1, 4).kind, Kind::unchecked);
  EXPECT_THAT(editor.plan(), HasSubstr("# course 1: M01-0 M01-1 ? M01-3 M01-6"));

  // The first undo brings back M02-8 at position 3 and the second the original M01-2; the redo
  // returns to M02-8. The emptying of position 3 is then still ahead as a step to redo, until the
  // next choice drops it.
  ASSERT_TRUE(editor.undo());
  EXPECT_EQ(editor.state(1, 4).kind, Kind::broken);
  ASSERT_TRUE(editor.undo());
  EXPECT_EQ(editor.state(1, 4).kind, Kind::fits);
  ASSERT_TRUE(editor.redo());
  EXPECT_EQ(editor.state(1, 4).kind, Kind::broken);
  // A new change drops what could be redone.
  ASSERT_TRUE(editor.choose(1, 3, "M01-2"));
  EXPECT_FALSE(editor.can_redo());
  EXPECT_EQ(editor.state(1, 4).kind, Kind::fits);
}

// Records the plan text after each real change: the empty plan, then fill, clear, choose and load,
// so five texts with four steps between them. Walking back and forth must meet the same texts.
TEST(CourseEditor, UndoAndRedoWalkEveryChangeBackAndForth) {
  CourseEditor editor = opened(demo());
  std::vector<std::string> plans = {editor.plan()};
  ASSERT_TRUE(editor.fill(3));
  plans.push_back(editor.plan());
  ASSERT_TRUE(editor.clear(2, 5));
  plans.push_back(editor.plan());
  // The position has just been emptied, so whichever piece is taken here is a change.
  const std::string changed_to = plan::label(editor.offered(2, 5).value().back().piece);
  ASSERT_TRUE(editor.choose(2, 5, changed_to));
  plans.push_back(editor.plan());
  // Choosing the piece that is already there changes nothing and is not a step to undo.
  ASSERT_TRUE(editor.choose(2, 5, changed_to));
  // Loading a plan is itself one step that undo takes back, not a new start of the history.
  ASSERT_TRUE(editor.load_plan(plans[1]));
  plans.push_back(editor.plan());
  // Compares first and undoes after, from the newest text down to the second; the oldest is
  // compared after the loop, where a further undo must be refused.
  for (std::size_t at = plans.size() - 1; at > 0; --at) {
    EXPECT_EQ(editor.plan(), plans[at]);
    ASSERT_TRUE(editor.undo());
  }
  EXPECT_EQ(editor.plan(), plans[0]);
  EXPECT_EQ(editor.undo().message(), "nothing to undo");
  for (std::size_t at = 1; at < plans.size(); ++at) {
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(editor.plan(), plans[at]);
  }
  EXPECT_EQ(editor.redo().message(), "nothing to redo");
}

// Two of the 80 positions are chosen beforehand, which leaves 78 to fill. The seed 4000000000 does
// not fit a signed 32-bit number, so it also shows that the seed is carried and printed unsigned.
TEST(CourseEditor, FillCompletesEveryCourseTheSameWayForTheSameSeedAndKeepsThePiecesThere) {
  for (std::uint32_t seed : {1u, 77u, 4000000000u}) {
    SCOPED_TRACE(seed);
    CourseEditor first = opened(demo());
    ASSERT_TRUE(first.choose(1, 1, "M03-0"));
    ASSERT_TRUE(first.choose(1, 2, plan::label(first.offered(1, 2).value().front().piece)));
    // A copy, because draft() refers into the history, which the fill extends.
    const plan::Piece kept = *first.draft()[0][1];
    Result<std::string> filled = first.fill(seed);
    ASSERT_TRUE(filled) << filled.message();
    EXPECT_EQ(*filled, "78 positions filled with seed " + std::to_string(seed));
    EXPECT_TRUE(first.sound()) << first.plan();
    EXPECT_EQ(first.draft()[0][1], kept);
    // The same seed repeats a series only from the same start, so the second editor is given the
    // same two pieces first.
    CourseEditor second = opened(demo());
    ASSERT_TRUE(second.choose(1, 1, "M03-0"));
    ASSERT_TRUE(second.choose(1, 2, plan::label(kept)));
    ASSERT_TRUE(second.fill(seed));
    EXPECT_EQ(second.plan(), first.plan());
    EXPECT_TRUE(second.build());
    EXPECT_EQ(first.fill(seed).message(), "every position holds a piece: nothing to fill");
  }
}

// The plan text of a draft, every course written as an unfinished one.
std::string text_of(const Draft& draft) {
  // Writes even a full course as a comment line, so the tests also need load_plan to read such a
  // line when it holds ten pieces and no question mark. Its purpose is to bring an arbitrary draft
  // into an editor, including pieces that choose would refuse.
  std::string text;
  for (int course = 1; course <= plan::kCourses; ++course) {
    text += "# course " + std::to_string(course) + ":";
    for (const Slot& slot : draft[static_cast<std::size_t>(course - 1)])
      text += " " + (slot ? plan::label(*slot) : "?");
    text += "\n";
  }
  return text;
}

// The draws of the fill are the same in every build (the page's too): a seed names a series.
TEST(CourseEditor, FillGivesTheSameSeriesForASeedInEveryBuild) {
  CourseEditor editor = opened(demo());
  ASSERT_TRUE(editor.fill(7));
  const std::string text = editor.plan();
  // Takes the text from course 1 up to course 3, so twenty pieces are pinned. A change to the
  // order of the draws, to the order of the offers or to the demo files can change them.
  EXPECT_EQ(text.substr(text.find("course 1:"), text.find("course 3:") - text.find("course 1:")),
            "course 1: M10-0R M11-4R M09-1 M15-6R M12-4 M01-3R M03-1 M12-1 M05-4 M06-9\n"
            "course 2: M14-0 M03-4R M02-5 M08-2 M10-7R M07-1 M03-6 M14-6R M10-5R M02-9R\n");
}

// The gap must change lanes. If position 3 leaves by 011, position 7 gets M02-6, which enters by
// 110, so one of positions 4 to 6 has to cross over with M02-8; from 110 to M01-6 it is M02-8R.
TEST(CourseEditor, FillMeetsThePieceAfterAGap) {
  const std::map<std::string, std::string> files = lane_set();
  CourseEditor editor = opened(files);
  ASSERT_TRUE(editor.fill(5));
  // Course 3 from position 4 on taken apart, and position 7 set to a piece on the other lane
  // than position 3 leaves by: the gap 4 to 6 must cross over to it.
  Draft draft = editor.draft();
  for (int position = 4; position <= 10; ++position)
    draft[2][static_cast<std::size_t>(position - 1)].reset();
  // Indices count from 0: draft[2][2] is course 3, position 3, and draft[2][6] is position 7.
  const plan::Piece third = *draft[2][2];
  const std::string exit = piece_rule::used_codes(files.at(library::file_name(third.library)),
                                                  third.piece, third.reversed)
                               .exit;
  const std::optional<plan::Piece> onto = plan::parse_piece(exit == "011" ? "M02-6" : "M01-6");
  draft[2][6] = onto;
  // The draft goes in as text because choose refuses a piece after an empty position. The
  // comparison that follows makes sure the gap really arrived before the fill is judged.
  ASSERT_TRUE(editor.load_plan(text_of(draft)));
  ASSERT_EQ(editor.draft(), draft);
  ASSERT_TRUE(editor.fill(9));
  EXPECT_TRUE(editor.sound()) << editor.plan();
  EXPECT_EQ(editor.draft()[2][6], onto);
}

TEST(CourseEditor, PlansOfUnfinishedCoursesAreReadBackAndFinishedOnesBuildAsTheBuilderBuildsThem) {
  CourseEditor editor = opened(demo());
  ASSERT_TRUE(editor.fill(11));
  // The first position of one course and the last of another are emptied, so that the plan text
  // has a question mark at each end of a line.
  ASSERT_TRUE(editor.clear(4, 1));
  ASSERT_TRUE(editor.clear(6, 10));
  const Draft unfinished = editor.draft();
  const std::string text = editor.plan();
  EXPECT_THAT(editor.build().message(),
              HasSubstr("course 4 is unfinished: position 1 without a piece"));
  CourseEditor again = opened(demo());
  ASSERT_TRUE(again.load_plan(text));
  EXPECT_EQ(again.draft(), unfinished);

  ASSERT_TRUE(editor.fill(12));
  // Read by the plan reader itself, not by load_plan, so a finished plan must be plain plan text
  // that the builder takes without the editor.
  const plan::Reading reading = plan::read(editor.plan());
  ASSERT_TRUE(reading.sound());
  series_build::LibraryFiles libraries = [](int number) -> const std::string* {
    auto found = demo().find(library::file_name(number));
    return found == demo().end() ? nullptr : &found->second;
  };
  const series_build::Built built =
      series_build::build(reading.series, &demo().at("KRSXLIB.HED"), libraries);
  ASSERT_TRUE(built.sound());
  Result<std::string> bytes = editor.build();
  ASSERT_TRUE(bytes) << bytes.message();
  EXPECT_TRUE(*bytes == built.bytes);

  // The plan of the series recovered, then built again: the same bytes.
  CourseEditor recovered = opened(demo());
  // Closes the circle from draft to bytes and back: the recovered draft must equal the one built
  // from, and building it again must give the same bytes.
  Result<std::string> notes = recovered.open_series(*bytes, "KRSX.MAK");
  ASSERT_TRUE(notes) << notes.message();
  EXPECT_EQ(recovered.draft(), editor.draft());
  EXPECT_TRUE(*recovered.build() == *bytes);

  // Both faulty lines are reported in one message, so reading does not stop at the first problem.
  EXPECT_THAT(editor.load_plan("course 1: M01-0\ncourse 9: M01-0").message(),
              HasSubstr("line 1: course 1 has 1 piece; a course has ten\nline 2: course 9: the "
                        "courses are numbered 1 to 8"));
}

// A line that is not read back may either be refused with its line number or load as an ordinary
// comment that leaves course 2 empty; the test takes both. Each load that succeeds replaces the
// whole draft, so an earlier case cannot show through in a later one.
TEST(CourseEditor, OnlyTheCommentLinesOfUnfinishedCoursesAreReadBackAndOnlyForCoursesNoLineGives) {
  CourseEditor editor = opened(demo());
  struct Case {
    const char* line;
    bool read;  // course 2 then holds M01-0 at position 1
  } cases[] = {
      {"# course 2: M01-0 ? ? ? ? ? ? ? ? ?", true},
      {"#   course   2:\tM01-0 ?  ? ? ? ? ? ? ? ?\r", true},
      {"# course 2: M01-0 ? ? ? ? ? ? ? ?", false},      // nine places
      {"# course 2: M01-0 ? ? ? ? ? ? ? ? ? ?", false},  // eleven
      {"# course 9: M01-0 ? ? ? ? ? ? ? ? ?", false},    // no such course
      {"# course 02: M01-0 ? ? ? ? ? ? ? ? ?", false},
      {"# course 2: M1-0 ? ? ? ? ? ? ? ? ?", false},  // not a piece
      {"# course 2 M01-0 ? ? ? ? ? ? ? ? ?", false},
      {"# a comment: course 2: M01-0 ? ? ? ? ? ? ? ? ?", false},
      {"course 2: M01-0 ? ? ? ? ? ? ? ? ?", false},  // a course line with ? does not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result<void> loaded = editor.load_plan(c.line);
    if (!loaded) {
      EXPECT_FALSE(c.read);
      EXPECT_THAT(loaded.message(), HasSubstr("line 1: "));
      continue;
    }
    EXPECT_EQ(editor.draft()[1][0] == plan::parse_piece("M01-0"), c.read);
    // Starts at index 1, position 2: the other nine places are empty whether the line was read or
    // not.
    for (std::size_t position = 1; position < plan::kPositions; ++position)
      EXPECT_FALSE(editor.draft()[1][position]);
  }
  // A course line wins over a comment line for the same course.
  const std::string line = "course 2: M01-0 M01-1 M01-2 M01-3 M01-4 M01-5 M01-6 M01-7 M01-8 M01-9";
  // The comment line comes first and names another piece, so neither its place in the text nor its
  // contents may decide over the course line.
  ASSERT_TRUE(editor.load_plan("# course 2: M02-0 ? ? ? ? ? ? ? ? ?\n" + line + "\n"));
  EXPECT_EQ(editor.draft()[1][0], plan::parse_piece("M01-0"));
  EXPECT_EQ(editor.draft()[1][9], plan::parse_piece("M01-9"));
}

TEST(CourseEditor, ASeriesThatDoesNotMatchTheLibrariesIsRefusedAsThePlanRecoveryRefusesIt) {
  CourseEditor demo_editor = opened(demo());
  ASSERT_TRUE(demo_editor.fill(21));
  const std::string bytes = *demo_editor.build();
  // Opened with two of the sixteen libraries only, most positions match no piece.
  CourseEditor editor = opened(lane_set());
  // Gives the editor something to lose, so that the comparison after the refusal is not one
  // between two empty plans.
  ASSERT_TRUE(editor.choose(1, 1, "M01-0"));
  const std::string before = editor.plan();
  Result<std::string> opened_series = editor.open_series(bytes, "KRSX.MAK");
  ASSERT_FALSE(opened_series);
  // The recovery lists its problems one a line. The pattern pins the first and lets the rest
  // follow; the explicit newline is there because a dot need not match one.
  EXPECT_THAT(opened_series.message(),
              ::testing::MatchesRegex("KRSX.MAK: course 1, position [0-9]+: no library piece "
                                      "matches rows [0-9]+ to [0-9]+\n(.|\n)*"));
  EXPECT_EQ(editor.plan(), before);
  EXPECT_FALSE(editor.can_redo());
  EXPECT_THAT(CourseEditor().open_series(bytes, "KRSX.MAK").message(),
              HasSubstr("no library file set is open"));
}

TEST(CourseEditor, ASeriesThatItsRecoveredPlanWouldNotMakeAgainIsRefused) {
  CourseEditor demo_editor = opened(demo());
  ASSERT_TRUE(demo_editor.fill(21));
  const std::string bytes = *demo_editor.build();
  CourseEditor editor = opened(demo());
  const std::string before = editor.plan();
  // The added bytes lie after everything the plan describes, so matching rows alone would not
  // notice them. The refusal comes from comparing with what the recovered plan builds, and the
  // offset it names is the length of the unchanged series.
  Result<std::string> opened_series = editor.open_series(bytes + "XYZ", "KRSX.MAK");
  ASSERT_FALSE(opened_series);
  EXPECT_EQ(opened_series.message(),
            "KRSX.MAK: offset " + std::to_string(bytes.size()) +
                ": the series goes on for 3 bytes after the end of what the plan builds");
  EXPECT_EQ(editor.plan(), before);
}

// A chain mark that only repeats what the pieces before already give must vanish from the plan
// text and leave the bytes alone; one that differs must stay and change them. The first 138 of the
// course shows both: =137 is redundant there, =140 is not.
TEST(CourseEditor, ChainMarksAreWrittenOnlyWhereThePiecesBeforeDoNotGiveThem) {
  CourseEditor editor = opened(demo());
  ASSERT_TRUE(editor.fill(31));
  // The first mirrored piece of course 1 whose rows hold a 138.
  int at = 0;
  for (int position = 1; position <= 10 && at == 0; ++position) {
    const plan::Piece& piece = *editor.draft()[0][static_cast<std::size_t>(position - 1)];
    if (!piece.reversed) continue;
    plan::Piece stored = piece;
    // piece_rows gives the rows as used, with the chain applied to a mirrored piece, so the tile
    // 138 is looked for in the stored form. In the search below it is written as hexadecimal 8a.
    stored.reversed = false;
    for (const std::string& row : editor.piece_rows(1, position, stored)) {
      if (row.find('\x8a') != std::string::npos) at = position;
    }
  }
  ASSERT_NE(at, 0) << "no mirrored piece with the tile 138 in course 1 of seed 31: "
                   << editor.plan();
  const plan::Piece chosen = *editor.draft()[0][static_cast<std::size_t>(at - 1)];
  const std::string label = plan::label(chosen);
  const std::string unmarked = *editor.build();
  for (const char* mark : {"=137", "=140"}) {
    SCOPED_TRACE(mark);
    std::string text = editor.plan();
    // The spaces on both sides keep M05-4 from matching inside M05-4R. The first match is the
    // right one: the same label earlier in course 1 would hold the tile too and would have been
    // picked above.
    const std::size_t found = text.find(" " + label + " ");
    ASSERT_NE(found, std::string::npos);
    // The mark goes directly behind the label: with the space at 20 and a label of six characters,
    // at 20 + 1 + 6 = 27.
    text.insert(found + 1 + label.size(), mark);
    CourseEditor marked = opened(demo());
    ASSERT_TRUE(marked.load_plan(text));
    // Before the first 138 of the course the chain stands at 137: only =140 changes anything.
    const bool needed = std::string(mark) == "=140";
    EXPECT_EQ(marked.plan().find(label + mark) != std::string::npos, needed) << marked.plan();
    EXPECT_EQ(*marked.build() == unmarked, !needed);
  }
}

// The expected picture is drawn from the built bytes, not from the draft, so the editor's drawing
// must agree with what a reader of the file would see. At scale 3 a piece of 25 by 50 cells gives
// 75 by 150 pixels.
TEST(CourseEditor, PicturesShowPiecesAsUsedAndTheSeriesAsKrsxtoolRenderDrawsIt) {
  CourseEditor editor = opened(demo());
  ASSERT_TRUE(editor.fill(41));
  const std::string bytes = *editor.build();
  EXPECT_EQ(editor.series_picture(2), tool::render_series(tool::check_series(bytes), 2));
  const plan::Piece piece = *editor.draft()[0][1];
  plan::Piece other = piece;
  other.reversed = !piece.reversed;
  const Image picture = editor.piece_picture(1, 2, piece, 3);
  EXPECT_EQ(picture.width(), 75);
  EXPECT_EQ(picture.height(), 150);
  EXPECT_NE(picture, editor.piece_picture(1, 2, other, 3));
  // Emptied positions are left grey in the series picture.
  ASSERT_TRUE(editor.clear(1, 2));
  // Row 75 lies inside the 50 rows of position 2, which has just been emptied. The scale passed to
  // the two cell functions must be the one the picture was drawn with, here 1, or another pixel is
  // read.
  const Image partial = editor.series_picture(1);
  EXPECT_EQ(partial.at(tool::series_cell_x(1, 13, 1), tool::series_cell_y(75, 1)),
            tool::kBackground);
}

}  // namespace
}  // namespace krsx::editor
