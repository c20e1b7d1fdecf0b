#include "tool/piece_graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace krsx::tool {
namespace {

using ::testing::UnorderedElementsAre;

// Codes of one library: the start piece's exit, the middle pieces' entry and exit, the last
// piece's entry; the start piece enters and the last piece leaves with "000".
LibraryCodes library_of(int number, const std::string& start_exit, const std::string& middle_entry,
                        const std::string& middle_exit, const std::string& last_entry) {
  LibraryCodes codes;
  codes.number = number;
  codes.pieces[0] = {true, "000", start_exit};
  for (int piece = 1; piece <= 8; ++piece)
    codes.pieces[static_cast<std::size_t>(piece)] = {true, middle_entry, middle_exit};
  codes.pieces[9] = {true, last_entry, "000"};
  return codes;
}

const PieceFollowers& followers_of(const PieceGraph& graph, int library, int piece) {
  for (const PieceFollowers& followers : graph.pieces) {
    if (followers.library == library && followers.piece == piece) return followers;
  }
  throw std::out_of_range("no such piece");
}

const StartPiece& start_of(const PieceGraph& graph, int library) {
  for (const StartPiece& start : graph.starts) {
    if (start.library == library) return start;
  }
  throw std::out_of_range("no such start piece");
}

// Library 1 runs on lane 1 (or lane 3 reversed) from start to end. Library 2's start piece leaves
// on lane 2 only, and no middle piece enters on lane 2 either way: a dead end at position 2.
std::vector<LibraryCodes> lane_set() {
  std::vector<LibraryCodes> set = {library_of(1, "011", "011", "011", "011"),
                                   library_of(2, "101", "110", "110", "110")};
  set[0].pieces[5].exit = "111";  // never used
  return set;
}

TEST(PieceGraph, CountsTheCandidatesOfTheNextPositionInBothOrientations) {
  PieceGraph graph = analyse_pieces(lane_set());
  // After lane 1: library 1's middle pieces as stored (piece 5 never used) and library 2's
  // reversed, since "110" reversed is "011".
  const PieceFollowers& start = followers_of(graph, 1, 0);
  EXPECT_EQ(start.followers[0].middle, 7 + 8);
  EXPECT_EQ(start.followers[0].last, 0);
  // Used reversed, library 1's start leaves on lane 3: the same pieces the other way round.
  EXPECT_EQ(start.followers[1].middle, 7 + 8);
  // A middle piece on lane 1 may also be followed by the last pieces entering on lane 1.
  const PieceFollowers& middle = followers_of(graph, 1, 2);
  EXPECT_EQ(middle.followers[0].middle, 15);
  EXPECT_EQ(middle.followers[0].last, 2);  // library 1's as stored, library 2's reversed
  EXPECT_TRUE(followers_of(graph, 1, 5).never_used);
  EXPECT_EQ(followers_of(graph, 2, 0).followers[0].middle, 0);
}

TEST(PieceGraph, NamesThePiecesNothingCanFollow) {
  PieceGraph graph = analyse_pieces(lane_set());
  EXPECT_THAT(graph.nothing_follows,
              UnorderedElementsAre(Candidate{2, 0, false}, Candidate{2, 0, true}));
}

TEST(PieceGraph, TellsWhichStartPiecesLeadToACompleteCourseAndWhereTheOthersStop) {
  PieceGraph graph = analyse_pieces(lane_set());
  ASSERT_EQ(graph.starts.size(), 2u);
  EXPECT_TRUE(start_of(graph, 1).completes[0]);
  EXPECT_TRUE(start_of(graph, 1).completes[1]);
  EXPECT_EQ(start_of(graph, 1).stuck_at[0], 0);

  const StartPiece& dead = start_of(graph, 2);
  EXPECT_FALSE(dead.any_completes());
  EXPECT_EQ(dead.stuck_at[0], 2);
  EXPECT_EQ(dead.stuck_at[1], 2);
}

TEST(PieceGraph, CourseThatRunsOutOfLastPiecesStopsAtPosition10) {
  // Start and piece 1 run on lane 2; the other pieces and the last piece enter on lane 3 only.
  std::vector<LibraryCodes> set = {library_of(1, "101", "110", "110", "110")};
  set[0].pieces[1] = {true, "101", "101"};
  PieceGraph graph = analyse_pieces(set);
  EXPECT_FALSE(start_of(graph, 1).any_completes());
  EXPECT_EQ(start_of(graph, 1).stuck_at[0], 10);
  EXPECT_EQ(start_of(graph, 1).stuck_at[1], 10);
  // Piece 1 is reached at positions 2 to 9 and leads nowhere from any of them.
  ASSERT_EQ(graph.traps.size(), 2u);
  EXPECT_EQ(graph.traps[0].candidate, (Candidate{1, 1, false}));
  EXPECT_EQ(graph.traps[0].positions, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
  // Piece 1 is followed by itself, both ways round, but by no last piece.
  EXPECT_EQ(followers_of(graph, 1, 1).followers[0].middle, 2);
  EXPECT_EQ(followers_of(graph, 1, 1).followers[0].last, 0);
}

TEST(PieceGraph, PieceWithoutLastFollowerIsATrapOnlyAtPosition9) {
  // Library 1 runs on lane 1. Library 2's pieces 2 to 8 leave on lane 2, where only its piece 1
  // enters, which leads back to lane 1; no last piece enters on lane 2.
  std::vector<LibraryCodes> set = {library_of(1, "011", "011", "011", "011"),
                                   library_of(2, "011", "011", "101", "011")};
  set[1].pieces[1] = {true, "101", "011"};
  PieceGraph graph = analyse_pieces(set);
  EXPECT_TRUE(start_of(graph, 1).any_completes());
  EXPECT_TRUE(start_of(graph, 2).any_completes());
  EXPECT_TRUE(graph.nothing_follows.empty());
  ASSERT_EQ(graph.traps.size(), 14u);  // pieces 2 to 8, both ways round
  for (const Trap& trap : graph.traps) {
    EXPECT_EQ(trap.candidate.library, 2);
    EXPECT_GE(trap.candidate.piece, 2);
    EXPECT_EQ(trap.positions, (std::vector<int>{9}));
  }
}

TEST(PieceGraph, AReversedMiddlePieceCanRescueACourse) {
  // Library 1 leaves on lane 1 and its own pieces enter on lane 3 only: they fit reversed.
  std::vector<LibraryCodes> set = {library_of(1, "011", "110", "110", "110")};
  PieceGraph graph = analyse_pieces(set);
  EXPECT_TRUE(start_of(graph, 1).completes[0]);
  EXPECT_EQ(followers_of(graph, 1, 0).followers[0].middle, 8);
  // Reversed, piece 3 leaves on lane 1 ("011"), where the others enter only when reversed again.
  EXPECT_EQ(followers_of(graph, 1, 3).followers[1].middle, 8);
  EXPECT_TRUE(graph.nothing_follows.empty());
}

TEST(PieceGraph, StartPieceWithoutOpenExitIsNeverUsed) {
  std::vector<LibraryCodes> set = {library_of(1, "111", "000", "000", "000"),
                                   library_of(2, "000", "000", "000", "000")};
  PieceGraph graph = analyse_pieces(set);
  EXPECT_EQ(start_of(graph, 1).stuck_at[0], 1);
  EXPECT_FALSE(start_of(graph, 1).any_completes());
  EXPECT_TRUE(start_of(graph, 2).any_completes());
  EXPECT_TRUE(graph.nothing_follows.empty());  // never used is not the same as a dead end
}

TEST(PieceGraph, MissingLibrariesAreLeftOut) {
  std::vector<LibraryCodes> set = {library_of(4, "000", "000", "000", "000")};
  PieceGraph graph = analyse_pieces(set);
  ASSERT_EQ(graph.starts.size(), 1u);
  EXPECT_EQ(graph.starts[0].library, 4);
  EXPECT_EQ(followers_of(graph, 4, 0).followers[0].middle, 16);
}

}  // namespace
}  // namespace krsx::tool
