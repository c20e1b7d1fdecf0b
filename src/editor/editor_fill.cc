// The course editor's fill: every empty position gets a piece that fits, drawn from a seeded
// generator whose draws are the same on every machine (mt19937, each draw taken modulo the
// number of choices), so that a seed gives the same series natively and in the page.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "editor/course_editor.h"
#include "formats/library.h"
#include "formats/series_build.h"

namespace krsx::editor {

namespace {

using PieceKey = std::tuple<int, int, bool>;

PieceKey key_of(const plan::Piece& piece) { return {piece.library, piece.piece, piece.reversed}; }

std::size_t index(int number) { return static_cast<std::size_t>(number - 1); }

// One gap of a course, positions first to last, filled so that its last piece connects to the
// entry of the piece after it when there is one, and otherwise so that the course can be
// completed from every piece taken.
class GapFiller {
 public:
  GapFiller(std::mt19937& engine, std::set<PieceKey>& used,
            const std::function<std::vector<Offer>(const std::string&, int)>& offers_after)
      : engine_(engine), used_(used), offers_after_(offers_after) {}

  // The pieces of positions first to last, or nothing when no choice fits.
  std::optional<std::vector<plan::Piece>> fill(const std::string& exit, int first, int last,
                                               const std::optional<std::string>& next_entry) {
    last_ = last;
    next_entry_ = next_entry;
    failed_.clear();
    chosen_.clear();
    if (!search(exit, first)) return std::nullopt;
    return chosen_;
  }

 private:
  bool search(const std::string& exit, int position) {
    if (position > last_) return !next_entry_ || library::codes_connect(exit, *next_entry_);
    if (failed_.count({position, exit})) return false;
    std::vector<Offer> offers = offers_after_(exit, position);
    if (!next_entry_) {
      std::erase_if(offers, [](const Offer& offer) { return offer.dead_end; });
    }
    shuffle(offers);
    std::stable_partition(offers.begin(), offers.end(),
                          [&](const Offer& offer) { return !used_.count(key_of(offer.piece)); });
    for (const Offer& offer : offers) {
      chosen_.push_back(offer.piece);
      if (search(offer.codes.exit, position + 1)) return true;
      chosen_.pop_back();
    }
    failed_.insert({position, exit});
    return false;
  }

  void shuffle(std::vector<Offer>& offers) {
    for (std::size_t i = offers.size(); i > 1; --i) std::swap(offers[i - 1], offers[engine_() % i]);
  }

  std::mt19937& engine_;
  std::set<PieceKey>& used_;
  const std::function<std::vector<Offer>(const std::string&, int)>& offers_after_;
  int last_ = 0;
  std::optional<std::string> next_entry_;
  std::set<std::pair<int, std::string>> failed_;
  std::vector<plan::Piece> chosen_;
};

}  // namespace

Result<std::string> CourseEditor::fill(std::uint32_t seed) {
  if (!has_libraries())
    return Error{"no library file set is open: open one first, or the demo set"};
  Draft filled = draft();
  std::set<PieceKey> used;
  for (const auto& course : filled) {
    for (const Slot& slot : course) {
      if (slot) used.insert(key_of(*slot));
    }
  }
  std::mt19937 engine(seed);
  const std::function<std::vector<Offer>(const std::string&, int)> offers =
      [this](const std::string& exit, int position) { return offers_after(exit, position); };
  GapFiller filler(engine, used, offers);
  int count = 0;
  std::vector<std::string> stuck;
  // The exit, as used, of the piece before a position of the draft being filled.
  auto exit_before_in = [&](int course, int position) -> std::optional<std::string> {
    if (course == 1 && position == 1) return std::string(piece_rule::kSeriesStart);
    const int c = position > 1 ? course : course - 1;
    const int p = position > 1 ? position - 1 : plan::kPositions;
    const Slot& slot = filled[index(c)][index(p)];
    std::optional<piece_rule::Codes> codes = slot ? codes_of(*slot, p) : std::nullopt;
    if (!codes || !piece_rule::usable_exit(codes->exit)) return std::nullopt;
    return codes->exit;
  };
  bool any_empty = false;
  for (int course = 1; course <= plan::kCourses; ++course) {
    auto& slots = filled[index(course)];
    for (int position = 1; position <= plan::kPositions; ++position) {
      if (slots[index(position)]) continue;
      any_empty = true;
      int last = position;
      while (last < plan::kPositions && !slots[index(last + 1)]) ++last;
      // The piece after the gap: in this course, or the start piece of the next one.
      const Slot* next = last < plan::kPositions   ? &slots[index(last + 1)]
                         : course < plan::kCourses ? &filled[index(course + 1)][0]
                                                   : nullptr;
      const int next_position = last < plan::kPositions ? last + 1 : 1;
      std::optional<std::string> next_entry;
      if (next && *next) {
        if (std::optional<piece_rule::Codes> codes = codes_of(**next, next_position))
          next_entry = codes->entry;
      }
      std::optional<std::string> exit = exit_before_in(course, position);
      std::optional<std::vector<plan::Piece>> pieces;
      if (exit) pieces = filler.fill(*exit, position, last, next_entry);
      // A gap that cannot meet the piece after it is filled all the same; that piece is marked.
      if (exit && !pieces && next_entry) pieces = filler.fill(*exit, position, last, std::nullopt);
      if (!pieces) {
        stuck.push_back(series_build::position_place(course, position) + ": nothing fits there");
        position = last;
        continue;
      }
      for (const plan::Piece& piece : *pieces) {
        slots[index(position++)] = piece;
        used.insert(key_of(piece));
        ++count;
      }
      position = last;
    }
  }
  if (!any_empty) return Error{"every position holds a piece: nothing to fill"};
  if (count == 0) return Error{"nothing filled: " + stuck.front()};
  change(filled);
  std::string report = std::to_string(count) + (count == 1 ? " position" : " positions") +
                       " filled with seed " + std::to_string(seed);
  for (const std::string& place : stuck) report += "; " + place;
  return report;
}

}  // namespace krsx::editor
