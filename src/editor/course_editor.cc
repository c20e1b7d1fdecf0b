/*
 * Keeps a series of courses that is put together from library pieces, as a history of whole drafts
 * and an index to the current one. Choosing a piece, clearing a place or loading a plan or a
 * finished series adds a draft, and the whole draft is then checked again. That check leaves
 * behind the state, exit code, mirror toggle and chain mark of each position, from which offers,
 * plan text and pictures of single pieces are made. Apart from loading a plan, edits need an open
 * set of library files. Building goes through the plan text.
 */
#include "editor/course_editor.h"

#include <algorithm>

#include "formats/library.h"
#include "formats/series_build.h"
#include "tool/findings.h"
#include "tool/library_set.h"
#include "tool/plan_files.h"
#include "tool/plan_recovery.h"
#include "tool/render.h"

namespace krsx::editor {

namespace {

constexpr int kLastLibrary = 80;
constexpr std::string_view kEmptyMark = "?";
constexpr std::string_view kPlanComment =
    "a course plan made with the course editor; krsxtool build makes KRSX.MAK of it from the "
    "library files";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// Courses and positions count from 1, the arrays from 0. The number must already be in range: 0
// would wrap round to a huge index.
std::size_t index(int number) { return static_cast<std::size_t>(number - 1); }

// The position before a course position in the series: the last of the course before for
// position 1; nothing before course 1, position 1.
std::optional<std::pair<int, int>> before(int course, int position) {
  if (position > 1) return std::pair{course, position - 1};
  // The courses form one chain: before course 3, position 1 comes course 2, position 10.
  if (course > 1) return std::pair{course - 1, plan::kPositions};
  return std::nullopt;
}

// A course line of the plan, or a comment line for an unfinished course ("# course 3: M01-0 ?
// ...").
std::string course_text(int course, const std::array<Slot, plan::kPositions>& slots) {
  // A single empty slot turns the line into a comment, which load_plan() reads back on its own.
  // The mark for an empty slot keeps the pieces after it at their positions.
  const bool finished =
      std::all_of(slots.begin(), slots.end(), [](const Slot& slot) { return slot.has_value(); });
  std::string line = std::string(finished ? "" : "# ") + "course " + std::to_string(course) + ":";
  for (const Slot& slot : slots)
    line += " " + (slot ? plan::label(*slot) : std::string(kEmptyMark));
  return line;
}

// A carriage return counts as a blank, so a line that ends in CR LF gives the same words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
    // The last word has no blank after it; the npos found there is cut to the text's size, which
    // also ends the loop.
    const std::size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The pieces of a comment line that plan() writes for an unfinished course, "# course 3: M01-0
// ? ...", or nothing when the line is not one.
std::optional<std::pair<int, std::array<Slot, plan::kPositions>>> unfinished_course(
    std::string_view line) {
  const std::vector<std::string_view> words = words_of(line.substr(0, line.find('\n')));
  constexpr std::size_t kHead = 3;  // "#", "course", "N:"
  if (words.size() != kHead + plan::kPositions || words[0] != "#" || words[1] != "course")
    return std::nullopt;
  const std::string_view number = words[2];
  // One digit from 1 to 8 and a colon. The caller uses the number as an index without checking it
  // again.
  if (number.size() != 2 || number[0] < '1' || number[0] > '8' || number[1] != ':')
    return std::nullopt;
  std::array<Slot, plan::kPositions> slots{};
  for (std::size_t position = 0; position < slots.size(); ++position) {
    const std::string_view word = words[kHead + position];
    if (word == kEmptyMark) continue;
    // A single word that is no piece makes the whole line an ordinary comment, passed over without
    // a fault.
    slots[position] = plan::parse_piece(word);
    if (!slots[position]) return std::nullopt;
  }
  return std::pair{number[0] - '0', slots};
}

// Reads back the unfinished courses of a plan text into the courses that no course line gives.
void read_unfinished_courses(std::string_view text, const std::vector<int>& lines, Draft& draft) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // An entry of 0 in lines means that no course line gave that course, so a real course line
    // wins over a comment about the same course. Of two such comments the later one wins.
    if (auto course = unfinished_course(text.substr(0, end));
        course && lines[index(course->first)] == 0) {
      draft[index(course->first)] = course->second;
    }
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

// Everything is gathered in local variables and moved to the members only once a complete library
// file is found, so a refused set leaves the one that was open as it is.
Result<std::string> CourseEditor::open(const std::map<std::string, std::string>& files) {
  std::string header;
  std::map<int, std::string> libraries;
  std::vector<int> complete;
  std::vector<tool::LibraryCodes> codes;
  // The names found whatever their case, as the programs and krsxtool find them.
  tool::FolderFiles folder(files);
  for (int number = 1; number <= kLastLibrary; ++number) {
    const std::string* file = folder.library(number);
    if (file == nullptr || file->empty()) continue;
    // A file that is not complete is kept here but not in the list of complete ones: none of its
    // pieces is offered, yet library() still finds it for a draft that names it.
    libraries[number] = *file;
    tool::LibraryFileState state = tool::library_file_state(number, file);
    if (state.status != tool::LibraryFileState::Status::present) continue;
    complete.push_back(number);
    codes.push_back(state.codes);
  }
  if (complete.empty()) {
    return Error{
        "no library file among the files: a library file set is KRSXLIB.HED and KRSXLIB.M01 to "
        "KRSXLIB.M80, 28144 bytes each, as the library maker writes them"};
  }
  // A missing header file is no reason to refuse the set: pieces can be chosen without it, and the
  // summary says what it prevents.
  if (const std::string* found = folder.header_file()) header = *found;
  header_file_ = std::move(header);
  files_ = std::move(libraries);
  complete_ = std::move(complete);
  graph_ = tool::analyse_pieces(codes);
  // The draft and its history stay when another set is opened; the same pieces are judged again by
  // the new files.
  recheck();

  std::string summary = header_file_.empty()
                            ? "no KRSXLIB.HED (a series cannot be built without it), "
                            : std::string(library::kHeaderFileName) + " and ";
  summary += std::to_string(complete_.size()) +
             (complete_.size() == 1 ? " library file (" : " library files (") +
             library::file_name(complete_.front());
  if (complete_.size() > 1) summary += " to " + library::file_name(complete_.back());
  summary += ")";
  const std::size_t left_out = files_.size() - complete_.size();
  if (left_out > 0)
    summary += "; " + std::to_string(left_out) + " shorter than 28144 bytes left out";
  return summary;
}

// The pointer leads into files_, so it must not be kept across a later open(), which replaces that
// map.
const std::string* CourseEditor::library(int number) const {
  auto found = files_.find(number);
  return found == files_.end() ? nullptr : &found->second;
}

// offered(), choose() and clear() call this first: once it passes, both numbers are valid for
// index() and there is a library set to look pieces up in.
Result<void> CourseEditor::check_place(int course, int position) const {
  if (course < 1 || course > plan::kCourses) {
    return Error{"course " + std::to_string(course) + ": the courses are numbered 1 to 8"};
  }
  if (position < 1 || position > plan::kPositions) {
    return Error{"position " + std::to_string(position) +
                 ": the positions of a course are numbered 1 to 10"};
  }
  if (!has_libraries())
    return Error{"no library file set is open: open one first, or the demo set"};
  return {};
}

// The first position of the series has no piece before it and gets the fixed start code. Elsewhere
// the result is nothing when the place before is empty or its exit is not known.
std::optional<std::string> CourseEditor::exit_before(int course, int position) const {
  std::optional<std::pair<int, int>> previous = before(course, position);
  if (!previous) return std::string(piece_rule::kSeriesStart);
  return checked_.exits[index(previous->first)][index(previous->second)];
}

Result<std::vector<Offer>> CourseEditor::offered(int course, int position) const {
  if (Result<void> place = check_place(course, position); !place) return place.error();
  const std::optional<std::string> previous = exit_before(course, position);
  // An unknown exit gives an empty list, not an error; nothing_offered_reason() explains why it is
  // empty.
  if (!previous) return std::vector<Offer>{};
  return offers_after(*previous, position);
}

// Tries each piece number allowed at the position, in each complete library, both ways round. The
// offers therefore come in order of library, then piece, with the plain form before the reversed
// one.
std::vector<Offer> CourseEditor::offers_after(const std::string& exit, int position) const {
  std::vector<Offer> offers;
  for (int number : complete_) {
    const std::string& file = files_.at(number);
    for (int piece = piece_rule::first_piece_at(position);
         piece <= piece_rule::last_piece_at(position); ++piece) {
      for (bool reversed : {false, true}) {
        piece_rule::Codes codes = piece_rule::used_codes(file, piece, reversed);
        if (!piece_rule::may_follow(exit, codes)) continue;
        // A piece that fits here but cannot be completed from here is still offered, with the last
        // field of the offer set.
        const bool completes = graph_.completes_from({number, piece, reversed}, position);
        offers.push_back(Offer{plan::Piece{number, piece, reversed, plan::Chain::carried},
                               std::move(codes), !completes});
      }
    }
  }
  return offers;
}

std::optional<piece_rule::Codes> CourseEditor::codes_of(const plan::Piece& piece,
                                                        int position) const {
  const std::string* file = library(piece.library);
  // A missing library, a short file or a piece of the wrong kind for the position gives nothing,
  // before the file's bytes are read.
  if (file == nullptr || file->size() < static_cast<std::size_t>(library::kFileBytes) ||
      !piece_rule::fits_position(piece.piece, position)) {
    return std::nullopt;
  }
  return piece_rule::used_codes(*file, piece.piece, piece.reversed);
}

std::string CourseEditor::nothing_offered_reason(int course, int position) const {
  Result<std::vector<Offer>> offers = offered(course, position);
  // "" when the place is refused or something is offered. Past this line the list is empty for one
  // of three reasons: there is no place before, that place is empty, or its piece lets nothing
  // follow.
  if (!offers || !offers->empty()) return {};
  const std::optional<std::pair<int, int>> before_here = before(course, position);
  if (!before_here) return "no start piece of the library files may be used";
  const std::pair<int, int> previous = *before_here;
  const std::string place = series_build::position_place(previous.first, previous.second);
  if (!draft()[index(previous.first)][index(previous.second)]) {
    return place + " is empty: what may stand here depends on the piece there";
  }
  return "nothing may follow the piece at " + place;
}

Result<void> CourseEditor::choose(int course, int position, std::string_view label) {
  if (Result<void> place = check_place(course, position); !place) return place;
  std::optional<plan::Piece> piece = plan::parse_piece(label);
  if (!piece) return Error{plan::not_a_piece(label)};
  // offered() fails only where check_place() does, and that has passed above, so the list can be
  // used without asking.
  Result<std::vector<Offer>> offers = offered(course, position);
  // The chain mark is not compared: offers are all made with Chain::carried, while the piece goes
  // into the draft with the mark its label gave.
  const bool offered_here = std::any_of(offers->begin(), offers->end(), [&](const Offer& offer) {
    return offer.piece.library == piece->library && offer.piece.piece == piece->piece &&
           offer.piece.reversed == piece->reversed;
  });
  if (!offered_here) {
    // The builder's reason, as krsxtool build would give it for this piece at this place.
    Draft tried = draft();
    tried[index(course)][index(position)] = *piece;
    const Checked checked = check(tried);
    const PositionState& there = checked.states[index(course)][index(position)];
    std::vector<std::string> reasons;
    // After an empty place the piece is merely unchecked, not broken, and its reasons would not
    // say why it is refused. The list then stays empty and nothing_offered_reason() supplies the
    // text.
    if (there.kind == PositionState::Kind::broken) reasons = there.reasons;
    if (reasons.empty())
      reasons.push_back(series_build::position_place(course, position) + ": " +
                        nothing_offered_reason(course, position));
    return Error{joined(reasons)};
  }
  // The same piece again must not add an undo step that changes nothing, nor drop the drafts that
  // could be redone. clear() treats an empty place in the same way.
  if (draft()[index(course)][index(position)] == piece) return {};
  Draft changed = draft();
  changed[index(course)][index(position)] = *piece;
  change(changed);
  return {};
}

Result<void> CourseEditor::clear(int course, int position) {
  if (Result<void> place = check_place(course, position); !place) return place;
  if (!draft()[index(course)][index(position)]) return {};
  Draft changed = draft();
  changed[index(course)][index(position)].reset();
  change(changed);
  return {};
}

Result<void> CourseEditor::undo() {
  if (!can_undo()) return Error{"nothing to undo"};
  // Undo and redo only move the index; the drafts stay in the history until change() cuts off
  // those after the current one.
  --at_;
  recheck();
  return {};
}

Result<void> CourseEditor::redo() {
  if (!can_redo()) return Error{"nothing to redo"};
  ++at_;
  recheck();
  return {};
}

void CourseEditor::change(const Draft& draft) {
  // Drops the drafts that could still be redone. With four drafts and at_ at 1, two are kept, the
  // new one becomes the third and at_ becomes 2.
  history_.resize(at_ + 1);
  history_.push_back(draft);
  ++at_;
  recheck();
}

// Walks the positions in series order with a single checker, which carries the exit and label of
// the last piece from one position to the next, across courses too. A position therefore cannot be
// checked alone or out of order. Beside it, the mirror toggle and the chain marks are worked out
// for the same position.
CourseEditor::Checked CourseEditor::check(const Draft& draft) const {
  series_build::LibraryFiles libraries = [this](int number) { return library(number); };
  series_build::Checker checker(libraries, false);
  Checked checked;
  checked.marked = draft;
  for (int course = 1; course <= plan::kCourses; ++course) {
    // The mirror toggle starts each course at 0. Holding nothing means that it is not known from
    // there on.
    std::optional<int> toggle = 0;
    for (int position = 1; position <= plan::kPositions; ++position) {
      const Slot& slot = draft[index(course)][index(position)];
      PositionState& state = checked.states[index(course)][index(position)];
      state = PositionState{};
      // Noted before the piece here acts on it: piece_rows() draws from the toggle as it stands on
      // reaching the position.
      checked.toggles[index(course)][index(position)] = toggle;
      if (!slot) {
        checker.gap();
        checked.exits[index(course)][index(position)].reset();
        // Whatever piece is put here later may be reversed and move the toggle, so its value for
        // the pieces that follow is open.
        toggle.reset();
        continue;
      }
      // The exit and label have to be read before the call to check(): after it, previous_exit()
      // is the exit of this very piece.
      const bool known_before = checker.previous_exit().has_value();
      const std::string before_label = checker.previous_label();
      for (const series_build::Fault& fault : checker.check(*slot, course, position)) {
        state.reasons.push_back(series_build::fault_line(fault));
      }
      checked.exits[index(course)][index(position)] = checker.previous_exit();
      // Faults come first: a piece can be broken even where nothing is known of the piece before,
      // and broken must then win over unchecked.
      if (!state.reasons.empty()) {
        state.kind = PositionState::Kind::broken;
      } else if (!known_before) {
        state.kind = PositionState::Kind::unchecked;
        // There are two ways to be unchecked: the place before is empty, or it holds a piece
        // without a known exit.
        std::optional<std::pair<int, int>> previous = before(course, position);
        state.reasons.push_back(
            previous && !draft[index(previous->first)][index(previous->second)]
                ? series_build::position_place(previous->first, previous->second) +
                      " is empty: " + plan::label(*slot) + " is not checked against anything"
                : "nothing may follow " + before_label + ": " + plan::label(*slot) +
                      " is not checked against it");
      } else {
        state.kind = PositionState::Kind::fits;
      }
      // The chain: a mark that the pieces before give anyway is dropped from the plan.
      Slot& marked = checked.marked[index(course)][index(position)];
      // Both sides agree when the mark says what the toggle already is: with toggle 1, next_140 is
      // dropped, with toggle 0 it stays. Where the toggle is unknown the mark is kept, since
      // nothing else gives the value. Only the marked copy changes, not the draft.
      if (toggle && slot->chain != plan::Chain::carried &&
          (*toggle == 1) == (slot->chain == plan::Chain::next_140)) {
        marked->chain = plan::Chain::carried;
      }
      const std::string* file = library(slot->library);
      if (file == nullptr || file->size() < static_cast<std::size_t>(library::kFileBytes) ||
          !piece_rule::fits_position(slot->piece, position)) {
        // The rows cannot be read, so what a reversed piece does to the toggle is unknown; a piece
        // that is not reversed leaves it alone.
        if (slot->reversed) toggle.reset();
        continue;
      }
      // Without a mark and without a known toggle there is nothing to start from, and the 0 put in
      // below would be a guess. The toggle then stays unknown.
      if (slot->reversed && (slot->chain != plan::Chain::carried || toggle)) {
        tiles::MirrorToggle chain{toggle.value_or(0)};
        // Called for what it does to chain; the rows themselves are not needed here.
        series_build::rows_as_used(*file, *slot, 0, chain);
        toggle = chain.value;
      }
    }
  }
  return checked;
}

const PositionState& CourseEditor::state(int course, int position) const {
  return checked_.states[index(course)][index(position)];
}

bool CourseEditor::sound() const {
  for (const auto& course : checked_.states) {
    for (const PositionState& state : course) {
      // An empty or unchecked position counts against the series just as a broken one does.
      if (state.kind != PositionState::Kind::fits) return false;
    }
  }
  return true;
}

std::string CourseEditor::plan() const {
  std::string text = "# " + std::string(kPlanComment) + "\n";
  // Written from the marked copy, so that chain marks which the pieces before give anyway are left
  // out of the text.
  for (int course = 1; course <= plan::kCourses; ++course)
    text += course_text(course, checked_.marked[index(course)]) + "\n";
  return text;
}

Result<void> CourseEditor::load_plan(std::string_view text) {
  const plan::Reading reading = plan::read(text);
  std::vector<std::string> faults;
  for (const plan::Fault& fault : reading.faults) {
    // Only a fault tied to a line refuses the text. Others are passed over, and a course without a
    // line of its own is left empty below.
    if (fault.line > 0) faults.push_back(fault.place() + ": " + fault.message);
  }
  if (!faults.empty()) return Error{joined(faults)};
  // Starts with every slot empty: a loaded plan replaces the draft as a whole and is not merged
  // into it.
  Draft loaded{};
  for (int course = 1; course <= plan::kCourses; ++course) {
    if (reading.lines[index(course)] == 0) continue;
    for (int position = 1; position <= plan::kPositions; ++position) {
      loaded[index(course)][index(position)] = reading.series[index(course)][index(position)];
    }
  }
  read_unfinished_courses(text, reading.lines, loaded);
  // Pieces that do not fit are no reason to refuse a plan: the check that follows marks them. The
  // whole plan is a single undo step.
  change(loaded);
  return {};
}

Result<std::string> CourseEditor::open_series(std::string_view bytes, const std::string& name) {
  if (!has_libraries())
    return Error{
        "no library file set is open: open the library files the series was made of first"};
  std::map<std::string, std::string> files;
  if (!header_file_.empty()) files[std::string(library::kHeaderFileName)] = header_file_;
  // Rebuilds the set under its standard file names, short files included, since the recovery looks
  // files up in a folder.
  for (const auto& [number, file] : files_) files[library::file_name(number)] = file;
  tool::FolderFiles folder(files);
  const tool::RecoveredPlan recovered = tool::recover_plan(bytes, folder);
  if (!recovered.sound()) {
    std::vector<std::string> problems;
    for (const tool::Finding& problem : recovered.findings.problems)
      problems.push_back(tool::format_finding(name, problem));
    return Error{joined(problems)};
  }
  // As krsxtool plan: a plan that would not make these bytes again is no plan of the series.
  if (std::optional<tool::Finding> difference = tool::rebuild_fault(bytes, recovered, folder)) {
    return Error{tool::format_finding(name, *difference)};
  }
  Draft loaded{};
  for (int course = 1; course <= plan::kCourses; ++course) {
    for (int position = 1; position <= plan::kPositions; ++position) {
      loaded[index(course)][index(position)] = recovered.series[index(course)][index(position)];
    }
  }
  // Reached only when the plan was recovered and makes the same bytes again, so a refused series
  // leaves the draft and its history untouched.
  change(loaded);
  // Notes do not refuse the series; their lines, or "" when there are none, are the result of a
  // success.
  std::vector<std::string> notes;
  for (const tool::Finding& note : recovered.findings.notes)
    notes.push_back(tool::format_finding(name, note));
  return joined(notes);
}

Result<std::string> CourseEditor::build() const {
  std::vector<std::string> reasons;
  for (int course = 1; course <= plan::kCourses; ++course) {
    // Collects a course's empty positions into one line, such as "course 3 is unfinished:
    // positions 4, 7 without a piece". The comma decides between singular and plural.
    std::string empty;
    for (int position = 1; position <= plan::kPositions; ++position) {
      const PositionState& at = state(course, position);
      if (at.kind == PositionState::Kind::empty)
        empty += (empty.empty() ? "" : ", ") + std::to_string(position);
      // An unchecked piece adds no reason here; if nothing else stands in the way, the builder
      // below judges it.
      if (at.kind == PositionState::Kind::broken)
        reasons.insert(reasons.end(), at.reasons.begin(), at.reasons.end());
    }
    if (!empty.empty()) {
      reasons.push_back("course " + std::to_string(course) + " is unfinished: " +
                        (empty.find(',') == std::string::npos ? "position " : "positions ") +
                        empty + " without a piece");
    }
  }
  if (!reasons.empty()) return Error{joined(reasons)};
  // From the plan text, so that the series is the one krsxtool build makes of that text.
  const plan::Reading reading = plan::read(plan());
  series_build::LibraryFiles libraries = [this](int number) { return library(number); };
  series_build::Built built = series_build::build(
      reading.series, header_file_.empty() ? nullptr : &header_file_, libraries);
  if (!built.sound()) {
    for (const series_build::Fault& fault : built.faults)
      reasons.push_back(series_build::fault_line(fault));
    return Error{joined(reasons)};
  }
  // A member of a local variable is not moved by a plain return, so without std::move the whole
  // series would be copied.
  return std::move(built.bytes);
}

// Gives the rows of any piece as it would look at the place, not only of the one standing there,
// so that a piece can be shown before it is chosen.
std::vector<std::string> CourseEditor::piece_rows(int course, int position,
                                                  const plan::Piece& piece) const {
  const std::string* file = library(piece.library);
  // Only the piece number's range is checked, not whether the piece fits the position.
  if (file == nullptr || file->size() < static_cast<std::size_t>(library::kFileBytes) ||
      piece.piece < 0 || piece.piece > library::kLastPiece) {
    return {};
  }
  // A place that is refused, like a toggle that is not known, is drawn as if the toggle were 0.
  std::optional<int> toggle =
      check_place(course, position) ? checked_.toggles[index(course)][index(position)] : 0;
  tiles::MirrorToggle chain{toggle.value_or(0)};
  return series_build::rows_as_used(*file, piece, 0, chain);
}

Image CourseEditor::piece_picture(int course, int position, const plan::Piece& piece,
                                  int scale) const {
  return tool::render_rows(piece_rows(course, position, piece), scale);
}

Image CourseEditor::series_picture(int scale) const {
  std::array<std::vector<std::string>, plan::kCourses> grids;
  for (int course = 1; course <= plan::kCourses; ++course) {
    std::vector<std::string>& rows = grids[index(course)];
    // New for each course and handed from piece to piece. An empty place leaves it as it is, where
    // check() would call it unknown, so that the pieces after a gap can still be drawn.
    tiles::MirrorToggle chain;
    for (int position = 1; position <= plan::kPositions; ++position) {
      const Slot& slot = draft()[index(course)][index(position)];
      // The height comes from the first piece number allowed at the position. A place that cannot
      // be drawn is filled with as many empty rows, which keeps the pieces after it at their
      // height in the picture.
      const int piece_rows_count = library::rows_in_piece(piece_rule::first_piece_at(position));
      const std::string* file = slot ? library(slot->library) : nullptr;
      if (slot && file && file->size() >= static_cast<std::size_t>(library::kFileBytes) &&
          piece_rule::fits_position(slot->piece, position)) {
        for (std::string& row : series_build::rows_as_used(*file, *slot, 0, chain))
          rows.push_back(std::move(row));
      } else {
        rows.resize(rows.size() + static_cast<std::size_t>(piece_rows_count));
      }
    }
  }
  return tool::render_grids(grids, scale);
}

}  // namespace krsx::editor
