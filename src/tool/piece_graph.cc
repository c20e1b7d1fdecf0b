#include "tool/piece_graph.h"

#include "formats/library.h"
#include "formats/piece_rule.h"

namespace krsx::tool {

namespace {

constexpr int kPositions = 10;

struct Node {
  Candidate candidate;
  std::string entry;  // as used in this orientation
  std::string exit;
  bool usable = true;
  std::vector<int> middle_followers;
  std::vector<int> last_followers;
};

class Graph {
 public:
  explicit Graph(const std::vector<LibraryCodes>& libraries) {
    for (const LibraryCodes& library : libraries) {
      for (int piece = 0; piece < 10; ++piece) {
        const PieceCodes& codes = library.pieces[static_cast<std::size_t>(piece)];
        if (!codes.present) continue;
        for (bool reversed : {false, true}) {
          Node node;
          node.candidate = {library.number, piece, reversed};
          piece_rule::Codes used = piece_rule::used_codes(codes.entry, codes.exit, reversed);
          node.entry = std::move(used.entry);
          node.exit = std::move(used.exit);
          node.usable = piece_rule::usable_exit(node.exit);
          nodes_.push_back(std::move(node));
        }
      }
    }
    for (Node& node : nodes_) {
      for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
        const Node& next = nodes_[static_cast<std::size_t>(i)];
        if (!piece_rule::may_follow(node.exit, {next.entry, next.exit})) continue;
        if (next.candidate.piece >= 1 && next.candidate.piece <= 8) node.middle_followers.push_back(i);
        if (next.candidate.piece == 9) node.last_followers.push_back(i);
      }
    }
  }

  const std::vector<Node>& nodes() const { return nodes_; }

  // The candidates at position + 1 that connect to a node used at position.
  const std::vector<int>& followers(int node, int position) const {
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    return position + 1 == kPositions ? n.last_followers : n.middle_followers;
  }

  // can_finish[p][node]: used at position p, the node leads on to a complete course.
  std::vector<std::vector<bool>> can_finish() const {
    std::vector<std::vector<bool>> finish(kPositions + 1, std::vector<bool>(nodes_.size(), false));
    for (int position = kPositions; position >= 1; --position) {
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        if (!node.usable || !piece_rule::fits_position(node.candidate.piece, position)) continue;
        if (position == kPositions) {
          finish[kPositions][i] = true;
          continue;
        }
        for (int next : followers(static_cast<int>(i), position)) {
          if (finish[static_cast<std::size_t>(position + 1)][static_cast<std::size_t>(next)]) {
            finish[static_cast<std::size_t>(position)][i] = true;
            break;
          }
        }
      }
    }
    return finish;
  }

  // reached[p][node]: some choice of candidates from a start piece arrives at node at position p.
  std::vector<std::vector<bool>> reachable() const {
    std::vector<std::vector<bool>> reached(kPositions + 1, std::vector<bool>(nodes_.size(), false));
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const Node& node = nodes_[i];
      reached[1][i] = node.candidate.piece == 0 && piece_rule::may_follow(piece_rule::kSeriesStart, {node.entry, node.exit});
    }
    for (int position = 1; position < kPositions; ++position) {
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (!reached[static_cast<std::size_t>(position)][i]) continue;
        for (int next : followers(static_cast<int>(i), position)) {
          reached[static_cast<std::size_t>(position + 1)][static_cast<std::size_t>(next)] = true;
        }
      }
    }
    return reached;
  }

  // The first position at which nothing connects, following every choice from a start node.
  int stuck_at(int start) const {
    const Node& node = nodes_[static_cast<std::size_t>(start)];
    if (!piece_rule::may_follow(piece_rule::kSeriesStart, {node.entry, node.exit})) return 1;
    std::vector<bool> reached(nodes_.size(), false);
    reached[static_cast<std::size_t>(start)] = true;
    for (int position = 1; position < kPositions; ++position) {
      std::vector<bool> next(nodes_.size(), false);
      bool any = false;
      for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (!reached[i]) continue;
        for (int follower : followers(static_cast<int>(i), position)) {
          next[static_cast<std::size_t>(follower)] = true;
          any = true;
        }
      }
      if (!any) return position + 1;
      reached = std::move(next);
    }
    return 0;
  }

 private:
  std::vector<Node> nodes_;
};

}  // namespace

bool PieceGraph::completes_from(const Candidate& candidate, int position) const {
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
      if (node.candidate.piece == 9) continue;
      piece.followers[r] = {static_cast<int>(node.middle_followers.size()),
                            node.candidate.piece == 0 ? 0 : static_cast<int>(node.last_followers.size())};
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
      bool fits = library::codes_connect(piece_rule::kSeriesStart, nodes[i + r].entry);
      start.completes[r] = fits && finish[1][i + r];
      start.stuck_at[r] = start.completes[r] ? 0 : graph.stuck_at(static_cast<int>(i + r));
    }
    result.starts.push_back(start);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    CandidateEnds ends{nodes[i].candidate, {}};
    for (int position = 1; position <= kPositions; ++position) {
      ends.completes[static_cast<std::size_t>(position)] = finish[static_cast<std::size_t>(position)][i];
    }
    result.ends.push_back(ends);
  }
  auto reached = graph.reachable();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Trap trap{nodes[i].candidate, {}};
    for (int position = 2; position < kPositions; ++position) {
      auto p = static_cast<std::size_t>(position);
      if (reached[p][i] && !finish[p][i]) trap.positions.push_back(position);
    }
    if (!trap.positions.empty()) result.traps.push_back(std::move(trap));
  }
  return result;
}

}  // namespace krsx::tool
