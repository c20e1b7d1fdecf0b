// Which pieces of a library set can follow which, as the course maker's piece search tests them.
// A candidate is a library, a piece and an orientation; a reversed piece reads its codes in
// reverse lane order; a candidate whose exit code is "111" is never used. Course position 1 takes
// start pieces (piece 0), positions 2 to 9 middle pieces (1 to 8), position 10 last pieces (9).
// The analysis counts each piece's followers, names the pieces nothing can follow, and tells for
// every start piece whether all ten positions of a course can be filled from it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace krsx::tool {

struct PieceCodes {
  bool present = false;
  std::string entry;
  std::string exit;
};

struct LibraryCodes {
  int number = 0;  // 1..80
  std::array<PieceCodes, 10> pieces;
};

struct Candidate {
  int library = 0;
  int piece = 0;
  bool reversed = false;
  bool operator==(const Candidate&) const = default;
};

// Followers of a piece used in one orientation, at the next course position: middle pieces (the
// next position is 2 to 9) and last pieces (the next position is 10).
struct Followers {
  int middle = 0;
  int last = 0;
};

struct PieceFollowers {
  int library = 0;
  int piece = 0;
  bool never_used = false;             // exit code "111"
  std::array<Followers, 2> followers;  // as stored, reversed
};

struct StartPiece {
  int library = 0;
  std::array<bool, 2> completes{};  // as stored, reversed
  // Per orientation: 0 when a course can be completed, else the first course position at which
  // no candidate connects, whatever was chosen before (1 when the piece itself cannot be used).
  std::array<int, 2> stuck_at{};
  bool any_completes() const { return completes[0] || completes[1]; }
};

// A candidate that the search can reach at some course positions from a start piece but after
// which, at those positions, no course can be completed: a player who accepts it there leaves
// the course maker searching forever.
struct Trap {
  Candidate candidate;
  std::vector<int> positions;
};

// Per candidate and course position: used there, it leads on to a complete course (whatever
// came before it). Index 0 is unused; positions 1 to 10.
struct CandidateEnds {
  Candidate candidate;
  std::array<bool, 11> completes{};
};

struct PieceGraph {
  std::vector<PieceFollowers> pieces;  // every present piece, library by library
  std::vector<Candidate> nothing_follows;
  std::vector<StartPiece> starts;
  std::vector<Trap> traps;
  std::vector<CandidateEnds> ends;  // every present candidate

  // Whether a course can be completed once the candidate stands at the position: false for a
  // dead end there, and for a candidate the graph does not hold.
  bool completes_from(const Candidate& candidate, int position) const;
};

PieceGraph analyse_pieces(const std::vector<LibraryCodes>& libraries);

}  // namespace krsx::tool
