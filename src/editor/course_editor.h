// The course editor: a series of eight courses of ten pieces put together from a library file
// set, one position at a time, with undo and redo. At every position it offers exactly the
// pieces that the series builder accepts there (formats/piece_rule.h, series_build::Checker),
// marks the ones after which no course can be completed (the dead ends of the piece analysis),
// re-checks every later position after a change and marks those that no longer fit with the
// builder's reason instead of dropping them. Its plan is a course plan text, and its series is
// the series builder's: byte for byte what `krsxtool build` makes of that plan.
//
// Every operation that the editor refuses leaves it as it was and gives the reason, the same
// text for the page and for scripts. Courses are 1 to 8, positions 1 to 10.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formats/piece_rule.h"
#include "formats/plan.h"
#include "image/image.h"
#include "tool/piece_graph.h"

namespace krsx::editor {

using Slot = std::optional<plan::Piece>;
using Draft = std::array<std::array<Slot, plan::kPositions>, plan::kCourses>;

// A piece that may stand at a position.
struct Offer {
  plan::Piece piece;        // without a chain mark, as a plan names it
  piece_rule::Codes codes;  // as used: reversed for a mirrored piece
  bool dead_end = false;    // no course can be completed after it at this position
};

struct PositionState {
  enum class Kind { empty, fits, broken, unchecked };
  Kind kind = Kind::empty;
  // broken: the faults, each "course 2, position 4: ..." or "KRSXLIB.M17: ..."; unchecked: why.
  std::vector<std::string> reasons;
};

class CourseEditor {
 public:
  // Takes the library file set among the files given by name (KRSXLIB.HED and KRSXLIB.Mnn; other
  // names are passed over). Refused when no complete library file is among them. The plan being
  // edited stays and is checked against the new set. Gives a summary such as "KRSXLIB.HED and
  // 16 library files (KRSXLIB.M01 to KRSXLIB.M16)".
  Result<std::string> open(const std::map<std::string, std::string>& files);
  bool has_libraries() const { return !complete_.empty(); }
  // The numbers of the complete library files.
  const std::vector<int>& libraries() const { return complete_; }

  // The pieces that may stand at the position, in library order, stored before mirrored. Empty
  // when the position before is empty or nothing may follow its piece.
  Result<std::vector<Offer>> offered(int course, int position) const;
  // Why offered() is empty at a position that is not refused; empty text when it is not.
  std::string nothing_offered_reason(int course, int position) const;

  // Puts the piece of the label (as in a plan: "M05-3", "M12-4R") at the position. Refused
  // unless it is offered there.
  Result<void> choose(int course, int position, std::string_view label);
  // Empties the position; the later ones stay and are checked again.
  Result<void> clear(int course, int position);
  // Fills every empty position with pieces that fit, drawn at random from the seed, so that each
  // course can be completed and connects to the pieces already there where that is possible.
  // Gives what it did, such as "42 positions filled with seed 7".
  Result<std::string> fill(std::uint32_t seed);

  Result<void> undo();
  Result<void> redo();
  bool can_undo() const { return at_ > 0; }
  bool can_redo() const { return at_ + 1 < history_.size(); }

  // The course plan: finished courses as course lines, with chain marks only where the chain of
  // the pieces before does not give them; unfinished courses as comment lines with ? for the
  // empty positions, which load_plan() reads back.
  std::string plan() const;
  // Replaces the plan being edited by a plan text. Refused when the text does not read; pieces
  // that do not fit are kept and marked.
  Result<void> load_plan(std::string_view text);
  // Recovers the plan of a series file made from the library files opened, as `krsxtool plan`
  // does, and edits it. Refused with the recovery's problems ("NAME: course 3, position 5: no
  // library piece matches rows 201 to 250") when a position cannot be recovered. Gives the
  // recovery's notes, one a line.
  Result<std::string> open_series(std::string_view bytes, const std::string& name);
  // KRSX.MAK of the plan, as `krsxtool build` writes it from the same files. Refused while a
  // position is empty or a piece does not fit, with every reason, one a line.
  Result<std::string> build() const;

  const Draft& draft() const { return history_[at_]; }
  const PositionState& state(int course, int position) const;
  // True when every position holds a piece that fits.
  bool sound() const;

  // The map rows of a piece as it would be used at the position (mirrored, with the chain as
  // the pieces before it leave it there), one cell a byte; nothing for a piece of no complete
  // library file.
  std::vector<std::string> piece_rows(int course, int position, const plan::Piece& piece) const;
  // A picture of those rows, scale x scale pixels a cell, in the preview colours.
  Image piece_picture(int course, int position, const plan::Piece& piece, int scale) const;
  // The whole series as `krsxtool render` draws a series, empty positions left grey.
  Image series_picture(int scale) const;

 private:
  Result<void> check_place(int course, int position) const;
  const std::string* library(int number) const;
  // Makes draft the plan being edited, as a change that undo() takes back.
  void change(const Draft& draft);
  void recheck() { checked_ = check(draft()); }
  std::optional<std::string> exit_before(int course, int position) const;
  // The pieces that may follow a piece that left by exit, at a position.
  std::vector<Offer> offers_after(const std::string& exit, int position) const;
  // The codes, as used, of a piece of a complete library file that fits its position.
  std::optional<piece_rule::Codes> codes_of(const plan::Piece& piece, int position) const;

  std::string header_file_;
  std::map<int, std::string> files_;  // every library file given, by number
  std::vector<int> complete_;
  tool::PieceGraph graph_;

  std::vector<Draft> history_ = std::vector<Draft>(1);
  std::size_t at_ = 0;

  // What the check of a draft works out, position by position.
  template <typename T>
  using PerPosition = std::array<std::array<T, plan::kPositions>, plan::kCourses>;
  struct Checked {
    PerPosition<PositionState> states{};
    // The exit code, as used, of the piece at each position when something may follow it.
    PerPosition<std::optional<std::string>> exits{};
    // The chain toggle before each position, when known.
    PerPosition<std::optional<int>> toggles{};
    // The draft with the chain marks that the chain before them gives dropped.
    Draft marked{};
  };
  // Every piece of a draft checked by the series builder's checker, in series order.
  Checked check(const Draft& draft) const;
  Checked checked_;  // of draft()
};

}  // namespace krsx::editor
