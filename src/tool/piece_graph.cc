/*
 * Works out which pieces can follow which by dynamic programming over lane codes. analyse_pieces
 * builds one Graph, whose constructor turns each present piece into two nodes and fills tables
 * keyed by code; its methods then only read them. can_finish works backwards from position 10 and
 * reachable forwards from position 1, and a node that is reached but cannot finish is a trap.
 * These results share node indexes, so the order of nodes_ must not change after construction.
 */
#include "tool/piece_graph.h"

#include <array>
#include <map>

#include "formats/library.h"
#include "formats/piece_rule.h"

namespace krsx::tool {

namespace {

using piece_rule::kPositions;

// Holds the codes already turned for its orientation, so later steps need not ask whether the
// candidate is reversed. The two ids number separate sets: entry id 0 and exit id 0 may be
// different codes.
struct Node {
  Candidate candidate;
  std::string entry;  // as used in this orientation
  std::string exit;
  bool usable = true;
  int entry_id = 0;  // index of its entry code among the distinct entry codes
  int exit_id = 0;   // likewise among the exit codes
};

// Which candidates follow a piece at a course position: the usable middle pieces (1 to 8) before
// positions 2 to 9, the usable last pieces (9) before position 10.
enum class FollowerClass : std::size_t { middle = 0, last = 1 };
constexpr FollowerClass kMiddle = FollowerClass::middle;
constexpr FollowerClass kLast = FollowerClass::last;
constexpr std::size_t slot(FollowerClass kind) { return static_cast<std::size_t>(kind); }

// After position 8 comes 9, still a middle piece; after 9 comes 10, a last piece.
FollowerClass class_after(int position) { return position + 1 == kPositions ? kLast : kMiddle; }

// Start pieces belong to neither class, since they stand only at position 1 and follow nothing. A
// candidate with an unusable exit is in neither as well, which keeps it out of the follower
// counts.
bool in_class(const Node& node, FollowerClass kind) {
  if (!node.usable) return false;
  return kind == kLast ? node.candidate.piece == library::kLastPiece
                       : node.candidate.piece >= library::kFirstMiddlePiece &&
                             node.candidate.piece <= library::kLastMiddlePiece;
}

// Index of a code among the distinct ones, adding it when new.
int code_id(std::map<std::string, int>& ids, const std::string& code) {
  // The size is taken before the insertion and serves as the next id; a known code keeps its own.
  // Codes "011", "110", "011" give 0, 1, 0.
  return ids.emplace(code, static_cast<int>(ids.size())).first->second;
}

// Candidates are grouped by their entry and exit codes: whether two candidates connect depends on
// the codes alone, so every question is answered per code, and the work grows with the number of
// candidates and of distinct codes, never with the pairs of candidates.
class Graph {
 public:
  explicit Graph(const std::vector<LibraryCodes>& libraries) {
    std::map<std::string, int> entry_ids, exit_ids;
    for (const LibraryCodes& library : libraries) {
      for (int piece = 0; piece < library::kPieces; ++piece) {
        const PieceCodes& codes = library.pieces[static_cast<std::size_t>(piece)];
        if (!codes.present) continue;
        // Stored first, reversed second: analyse_pieces depends on this to find the two nodes of a
        // piece at i and i + 1.
        for (bool reversed : {false, true}) {
          Node node;
          node.candidate = {library.number, piece, reversed};
          piece_rule::Codes used = piece_rule::used_codes(codes.entry, codes.exit, reversed);
          node.entry = std::move(used.entry);
          node.exit = std::move(used.exit);
          node.usable = piece_rule::usable_exit(node.exit);
          node.entry_id = code_id(entry_ids, node.entry);
          node.exit_id = code_id(exit_ids, node.exit);
          nodes_.push_back(std::move(node));
        }
      }
    }
    entries_ = static_cast<int>(entry_ids.size());
    exits_ = static_cast<int>(exit_ids.size());
    connects_.assign(static_cast<std::size_t>(exits_ * entries_), false);
    for (const auto& [exit, x] : exit_ids) {
      for (const auto& [entry, e] : entry_ids)
        connects_[index(x, e)] = library::codes_connect(exit, entry);
    }
    start_entry_.assign(static_cast<std::size_t>(entries_), false);
    for (const auto& [entry, e] : entry_ids)
      start_entry_[static_cast<std::size_t>(e)] =
          library::codes_connect(piece_rule::kSeriesStart, entry);
    for (FollowerClass kind : {kMiddle, kLast}) {
      count_[slot(kind)].assign(static_cast<std::size_t>(entries_), 0);
      exits_after_[slot(kind)].assign(static_cast<std::size_t>(entries_),
                                      std::vector<bool>(static_cast<std::size_t>(exits_), false));
    }
    // count_ keeps how many candidates enter with a code, for the follower numbers; exits_after_
    // keeps only which exits they offer, which is enough to tell where a search stops.
    for (const Node& node : nodes_) {
      for (FollowerClass kind : {kMiddle, kLast}) {
        if (!in_class(node, kind)) continue;
        ++count_[slot(kind)][static_cast<std::size_t>(node.entry_id)];
        exits_after_[slot(kind)][static_cast<std::size_t>(node.entry_id)]
                    [static_cast<std::size_t>(node.exit_id)] = true;
      }
    }
  }

  const std::vector<Node>& nodes() const { return nodes_; }

  // How many candidates of a class connect to a node's exit.
  int follower_count(const Node& node, FollowerClass kind) const {
    int count = 0;
    for (int e = 0; e < entries_; ++e) {
      if (connects_[index(node.exit_id, e)])
        count += count_[slot(kind)][static_cast<std::size_t>(e)];
    }
    return count;
  }

  // can_finish[p][node]: used at position p, the node leads on to a complete course.
  std::vector<std::vector<bool>> can_finish() const {
    std::vector<std::vector<bool>> finish(kPositions + 1, std::vector<bool>(nodes_.size(), false));
    for (int position = kPositions; position >= 1; --position) {
      // Per exit code: whether some candidate that finishes from the next position connects.
      std::vector<bool> exit_finishes(static_cast<std::size_t>(exits_), position == kPositions);
      if (position < kPositions) {
        std::vector<bool> entry_finishes(static_cast<std::size_t>(entries_), false);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
          if (finish[static_cast<std::size_t>(position + 1)][i] &&
              in_class(nodes_[i], class_after(position)))
            entry_finishes[static_cast<std::size_t>(nodes_[i].entry_id)] = true;
        }
        exit_finishes = exits_connecting(entry_finishes);
      }
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        // The entry code is not looked at: a true value says what can come after, not that the
        // node connects to what stands before it.
        if (!node.usable || !piece_rule::fits_position(node.candidate.piece, position)) continue;
        finish[static_cast<std::size_t>(position)][i] =
            exit_finishes[static_cast<std::size_t>(node.exit_id)];
      }
    }
    return finish;
  }

  // reached[p][node]: some choice of candidates from a start piece arrives at node at position p.
  std::vector<std::vector<bool>> reachable() const {
    std::vector<std::vector<bool>> reached(kPositions + 1, std::vector<bool>(nodes_.size(), false));
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const Node& node = nodes_[i];
      // Position 1 has no piece before it, so the entry is tested against the series start
      // instead.
      reached[1][i] = node.candidate.piece == 0 && node.usable &&
                      start_entry_[static_cast<std::size_t>(node.entry_id)];
    }
    // Each step reduces the nodes reached to their exit codes before it looks for followers, so
    // the cost is nodes plus pairs of codes, not pairs of nodes. Dead ends are kept in, as the
    // traps are found among them.
    for (int position = 1; position < kPositions; ++position) {
      std::vector<bool> exits(static_cast<std::size_t>(exits_), false);
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (reached[static_cast<std::size_t>(position)][i])
          exits[static_cast<std::size_t>(nodes_[i].exit_id)] = true;
      }
      std::vector<bool> entries = entries_connecting(exits);
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (in_class(nodes_[i], class_after(position)) &&
            entries[static_cast<std::size_t>(nodes_[i].entry_id)])
          reached[static_cast<std::size_t>(position + 1)][i] = true;
      }
    }
    return reached;
  }

  // The first position at which nothing connects, following every choice from a start node: the
  // choices made so far matter only through the exit codes they reach.
  int stuck_at(int start) const {
    const Node& node = nodes_[static_cast<std::size_t>(start)];
    // A start that is unusable or does not connect to the course start fails at position 1 itself.
    if (!node.usable || !start_entry_[static_cast<std::size_t>(node.entry_id)]) return 1;
    std::vector<bool> exits(static_cast<std::size_t>(exits_), false);
    exits[static_cast<std::size_t>(node.exit_id)] = true;
    for (int position = 1; position < kPositions; ++position) {
      std::vector<bool> entries = entries_connecting(exits);
      std::vector<bool> next(static_cast<std::size_t>(exits_), false);
      bool any = false;
      for (int e = 0; e < entries_; ++e) {
        if (!entries[static_cast<std::size_t>(e)]) continue;
        const auto& after = exits_after_[slot(class_after(position))][static_cast<std::size_t>(e)];
        for (int x = 0; x < exits_; ++x) {
          if (after[static_cast<std::size_t>(x)]) next[static_cast<std::size_t>(x)] = any = true;
        }
      }
      // The loop's position is the last one filled, so the search stops at the next: if the exits
      // reach middle pieces every time but no last piece enters there, the round for position 9
      // returns 10.
      if (!any) return position + 1;
      exits = std::move(next);
    }
    return 0;
  }

 private:
  std::size_t index(int exit, int entry) const {
    return static_cast<std::size_t>(exit * entries_ + entry);
  }

  // The entry codes that connect to one of the exit codes, and the reverse.
  std::vector<bool> entries_connecting(const std::vector<bool>& exits) const {
    std::vector<bool> entries(static_cast<std::size_t>(entries_), false);
    for (int x = 0; x < exits_; ++x) {
      if (!exits[static_cast<std::size_t>(x)]) continue;
      for (int e = 0; e < entries_; ++e) {
        if (connects_[index(x, e)]) entries[static_cast<std::size_t>(e)] = true;
      }
    }
    return entries;
  }
  std::vector<bool> exits_connecting(const std::vector<bool>& entries) const {
    std::vector<bool> exits(static_cast<std::size_t>(exits_), false);
    for (int x = 0; x < exits_; ++x) {
      for (int e = 0; e < entries_ && !exits[static_cast<std::size_t>(x)]; ++e) {
        if (entries[static_cast<std::size_t>(e)] && connects_[index(x, e)])
          exits[static_cast<std::size_t>(x)] = true;
      }
    }
    return exits;
  }

  std::vector<Node> nodes_;
  int entries_ = 0;
  int exits_ = 0;
  std::vector<bool> connects_;             // [exit * entries_ + entry]
  std::vector<bool> start_entry_;          // connects to the course start, "000"
  std::array<std::vector<int>, 2> count_;  // [class][entry]: candidates
  std::array<std::vector<std::vector<bool>>, 2> exits_after_;  // [class][entry][exit]
};

}  // namespace

bool PieceGraph::completes_from(const Candidate& candidate, int position) const {
  // completes has indexes 0 to 10, so a position outside 1 to 10 is turned away before the lookup.
  if (position < 1 || position > kPositions) return false;
  for (const CandidateEnds& known : ends) {
    if (known.candidate == candidate) return known.completes[static_cast<std::size_t>(position)];
  }
  return false;
}

PieceGraph analyse_pieces(const std::vector<LibraryCodes>& libraries) {
  Graph graph(libraries);
  PieceGraph result;
  const std::vector<Node>& nodes = graph.nodes();
  for (std::size_t i = 0; i + 1 < nodes.size(); i += 2) {
    const Node& stored = nodes[i];
    PieceFollowers piece{stored.candidate.library, stored.candidate.piece, !stored.usable, {}};
    for (std::size_t r = 0; r < 2; ++r) {
      const Node& node = nodes[i + r];
      // A last piece ends the course: its followers stay 0 and it is not listed as a dead end.
      if (node.candidate.piece == library::kLastPiece) continue;
      // A start piece is followed at position 2, where last pieces are not taken, so its last
      // count is 0 by rule.
      piece.followers[r] = {graph.follower_count(node, kMiddle),
                            node.candidate.piece == 0 ? 0 : graph.follower_count(node, kLast)};
      // An unusable piece is left out here: it is reported as never used, not as a dead end.
      if (node.usable && piece.followers[r].middle + piece.followers[r].last == 0) {
        result.nothing_follows.push_back(node.candidate);
      }
    }
    result.pieces.push_back(piece);
  }
  auto finish = graph.can_finish();
  for (std::size_t i = 0; i + 1 < nodes.size(); i += 2) {
    if (nodes[i].candidate.piece != 0) continue;
    StartPiece start;
    start.library = nodes[i].candidate.library;
    for (std::size_t r = 0; r < 2; ++r) {
      // can_finish() ignores the entry, so the link to the series start is tested here.
      bool fits = library::codes_connect(piece_rule::kSeriesStart, nodes[i + r].entry);
      start.completes[r] = fits && finish[1][i + r];
      start.stuck_at[r] = start.completes[r] ? 0 : graph.stuck_at(static_cast<int>(i + r));
    }
    result.starts.push_back(start);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    CandidateEnds ends{nodes[i].candidate, {}};
    for (int position = 1; position <= kPositions; ++position) {
      ends.completes[static_cast<std::size_t>(position)] =
          finish[static_cast<std::size_t>(position)][i];
    }
    result.ends.push_back(ends);
  }
  auto reached = graph.reachable();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Trap trap{nodes[i].candidate, {}};
    // Position 1 is covered by starts, and at position 10 a reached piece completes the course, so
    // both are left out. A piece whose exit leads on through middle pieces but to no last piece
    // gets position 9 alone.
    for (int position = 2; position < kPositions; ++position) {
      auto p = static_cast<std::size_t>(position);
      if (reached[p][i] && !finish[p][i]) trap.positions.push_back(position);
    }
    if (!trap.positions.empty()) result.traps.push_back(std::move(trap));
  }
  return result;
}

}  // namespace krsx::tool
