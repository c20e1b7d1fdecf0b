// The piece search of one course: candidates are stepped through (or drawn in auto mode), tested
// against the previous exit code, shown with their preview, and accepted, skipped, jumped over or
// abandoned by the user. Opens each candidate's library as file 1 and reads its header line;
// show_candidate has load_piece write the candidate's rows to KRSX.MAK before the question, and
// a skip or a jump rewinds output_position (restore_saved_place). Works on the search fields of
// the state, course_plan and series_history; Q and a dead end remove KRSX.MAK.
#include <cmath>
#include <string>

#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "course_maker/messages.h"
#include "formats/library.h"
#include "base/index.h"

namespace krsx {

namespace msg = course_messages;

namespace {

constexpr int kRoundStates = 81 * 10 * 2;  // library number 0 to 80, piece 0 to 9, two flags
constexpr int kFirstPieceOfSecondColumn = 6;
constexpr int kSecondColumnRise = 150;

}  // namespace

void CourseMaker::search_course() {
  start_search();
  do {
    start_position();
    do {
      find_candidate();
      show_candidate();
    } while (!decide());
    accept_candidate();
  } while (state_.course_position < kPositions);
  finish_section();
  console_.files().close(kInput);
}

void CourseMaker::start_search() {
  state_.pieces_shown = 0;
  state_.library_number = 0;
  state_.course_position = 0;
  state_.reverse_flag = 1;
  state_.repeat_count = 0;
  state_.first_skipped.reset();
  state_.saved_output_position = state_.output_position;
  state_.saved_pieces_shown = 0;
  state_.saved_preview_line = state_.preview_line;
  state_.candidate_library_open = false;
}

void CourseMaker::start_position() {
  state_.piece_number = 0;
  state_.round_states_seen.assign(kRoundStates, false);
  state_.unfit_draws = 0;
  state_.fit_checked = false;
}

void CourseMaker::find_candidate() {
  while (!test_next_candidate()) {}
}

bool CourseMaker::test_next_candidate() {
  choose_candidate();
  ++state_.series_piece_count;
  ++state_.course_position;
  PlanRow& plan = state_.course_plan[as_index(state_.course_position)];
  plan.library_number = state_.library_number;
  plan.piece_number = state_.piece_number;
  if (state_.course_position == kPositions) {
    state_.piece_number = library::kLastPiece;
    plan.piece_number = state_.piece_number;
  }
  bool fits = open_candidate_library();
  if (fits) {
    read_piece_codes();
    if (state_.auto_flag) reverse_preference();
    fits = connection_test() && state_.exit_code != library::kClosedLaneCode;
  }
  if (!fits) {
    if (state_.auto_flag) ++state_.unfit_draws;
    undo_candidate();
    return false;
  }
  if (state_.auto_flag && !repeat_check()) {
    undo_candidate();
    return false;
  }
  return true;
}

void CourseMaker::choose_candidate() {
  if (state_.auto_flag) {
    if (!state_.fit_checked && state_.unfit_draws >= kUnfitDrawsBeforeCheck) check_any_piece_fits();
    random_choice();
  } else {
    note_round_state();
    sequential_step();
  }
}

void CourseMaker::sequential_step() {
  if (state_.stage == Stage::first_piece) {
    state_.piece_number = 0;
    if (state_.reverse_flag == 1) {
      ++state_.library_number;
      state_.reverse_flag = 0;
    } else {
      state_.reverse_flag = 1;
    }
    if (static_cast<float>(state_.library_number) > state_.library_count) state_.library_number = 1;
    return;
  }
  if (state_.reverse_flag == 1) {
    state_.reverse_flag = 0;
    ++state_.piece_number;
  } else {
    state_.reverse_flag = 1;
  }
  if (state_.piece_number > 8) {
    ++state_.library_number;
    if (static_cast<float>(state_.library_number) > state_.library_count) state_.library_number = 1;
    state_.piece_number = 1;
  }
}

bool CourseMaker::open_candidate_library() {
  FileTable& files = console_.files();
  const std::string name = library::file_name(state_.library_number);
  state_.label = piece_label('M', state_.library_number, state_.piece_number);
  // The same library as the candidate before, with nothing between that could have changed it
  // (no wait for the user, file 1 not given to another file): still open, still complete.
  if (state_.candidate_library_open && files.is_open(kInput) && name == state_.library_file_name) {
    return true;
  }
  files.close(kInput);
  state_.candidate_library_open = false;
  state_.library_file_name = name;
  files.open_input(state_.library_file_name, kInput);
  const std::int64_t length = files.length(kInput);
  if (length >= library::kFileBytes) {
    state_.candidate_library_open = true;
    return true;
  }
  console_.set_colour(4);
  console_.locate(24, 1);
  if (length == 0) {
    console_.print(state_.library_file_name + msg::missing_file());
    files.close(kInput);
    if (files.exists(state_.library_file_name)) files.remove(state_.library_file_name);
  } else {
    // A short file may be the only copy of a course: it is reported, never deleted or read.
    console_.print(state_.library_file_name + msg::damaged_file());
    files.close(kInput);
  }
  console_.set_colour(2);
  return false;
}

void CourseMaker::read_piece_codes() {
  FileTable& files = console_.files();
  files.seek(kInput, library::header_line_position(state_.piece_number));
  const std::string line = files.read(kInput, library::kHeaderLineBytes);
  state_.entry_code = library::entry_code(line);
  state_.exit_code = library::exit_code(line);
}

bool CourseMaker::connection_test() {
  PlanRow& plan = state_.course_plan[as_index(state_.course_position)];
  const int stored_code = (state_.library_number * 10 + state_.piece_number) * 2;
  if (state_.reverse_flag == 0 &&
      library::codes_connect(state_.previous_exit_code, state_.entry_code)) {
    plan.piece_code = stored_code;
    state_.exit_code_used = state_.exit_code;
    return true;
  }
  state_.reverse_flag = 1;
  if (!library::codes_connect(state_.previous_exit_code,
                              library::reverse_code(state_.entry_code))) {
    return false;
  }
  plan.piece_code = stored_code + 1;
  state_.exit_code_used = library::reverse_code(state_.exit_code);
  return true;
}

void CourseMaker::show_candidate() {
  state_.saved_output_position = state_.output_position;
  if (state_.course_position == 1) copy_section_header();
  console_.locate(5, 2);
  console_.print_line(state_.label);
  state_.saved_pieces_shown = state_.pieces_shown;
  state_.saved_preview_line = state_.preview_line;
  ++state_.pieces_shown;
  // Pieces 1 to 5 fill preview lines 20 to 269. The sixth starts the strip's second column
  // (draw_preview_line) 150 lines higher, so that all ten (530 lines) end above line 400: the
  // second column holds lines 120 to 379.
  if (state_.pieces_shown == kFirstPieceOfSecondColumn) state_.preview_line -= kSecondColumnRise;
  PlanRow& shown = state_.course_plan[as_index(state_.course_position)];
  shown.toggle_before_load = state_.mirror_toggle.value;
  load_piece();
  shown.toggle_after_load = state_.mirror_toggle.value;
  state_.round_states_seen.assign(kRoundStates, false);
}

bool CourseMaker::decide() {
  if (state_.auto_flag) return true;
  // While the program waits, the library files may be changed: the next candidate opens afresh.
  state_.candidate_library_open = false;
  while (true) {
    show_menu();
    if (state_.answer == "Q" || state_.answer == "q") {
      confirm_quit();
      continue;
    }
    if (state_.answer == "A" || state_.answer == "a") {
      state_.auto_flag = true;
      skip_candidate();
      return false;
    }
    if (text_to_number(state_.answer) != 0) {
      if (jump()) return false;
      continue;
    }
    if (state_.answer == "Y" || state_.answer == "y") {
      state_.reverse_flag = 1;
      state_.first_skipped.reset();
      return true;
    }
    skip_candidate();
    return false;
  }
}

void CourseMaker::show_menu() {
  const std::string blanks(70, ' ');
  for (int row : {14, 16, 17, 18}) {
    console_.locate(row, 1);
    console_.print_line(blanks);
  }
  if (state_.first_skipped && *state_.first_skipped == current_candidate()) {
    console_.beep();
    console_.locate(16, 2);
    console_.print_line(msg::repeat_round());
  }
  console_.drain_keys();
  console_.set_colour(7);
  console_.locate(8, 1);
  console_.print_line("OK   = Y");
  console_.locate(9, 1);
  console_.print_line(msg::menu_next());
  console_.locate(10, 1);
  console_.print_line("JUMP = LIB NO");
  console_.locate(11, 1);
  console_.print_line("AUTO = A");
  console_.locate(12, 1);
  console_.print_line("QUIT = Q");
  console_.set_colour(3);
  console_.locate(14, 1);
  state_.answer = console_.read_text("SELECT ", /*down_arrow_answers=*/true);
  console_.set_colour(2);
}

void CourseMaker::confirm_quit() {
  console_.set_colour(4);
  console_.locate(16, 1);
  console_.print_line(msg::discard_course());
  console_.locate(17, 1);
  console_.print_line(msg::will_end());
  console_.locate(18, 1);
  state_.answer = console_.read_text(" OK (Y/N)");
  console_.set_colour(7);
  if (state_.answer != "Y" && state_.answer != "y") return;
  // The series being made goes; an earlier one stays as it was.
  FileTable& files = console_.files();
  files.close(kInput);
  files.discard_unfinished();
  end_program();
}

bool CourseMaker::jump() {
  state_.reverse_flag = 1;
  const float number = text_to_number(state_.answer);
  // Only a library that exists by number: a fraction or a negative number names no file.
  if (number > state_.library_count || number < 1 || number != std::floor(number)) return false;
  const int library = static_cast<int>(number);
  state_.library_number = state_.stage == Stage::first_piece ? library - 1 : library;
  state_.piece_number = 0;
  restore_saved_place();
  undo_candidate();
  return true;
}

void CourseMaker::skip_candidate() {
  restore_saved_place();
  undo_candidate();
  if (!state_.first_skipped) state_.first_skipped = current_candidate();
}

void CourseMaker::restore_saved_place() {
  state_.output_position = state_.saved_output_position;
  state_.pieces_shown = state_.saved_pieces_shown;
  state_.preview_line = state_.saved_preview_line;
}

void CourseMaker::undo_candidate() {
  --state_.course_position;
  --state_.series_piece_count;
}

void CourseMaker::accept_candidate() {
  state_.previous_exit_code = state_.exit_code_used;
  if (state_.stage == Stage::first_piece) state_.stage = Stage::search;
  state_.series_history[as_index(state_.series_piece_count)] =
      state_.course_plan[as_index(state_.course_position)].piece_code;
}

std::string CourseMaker::piece_label(char pass, int library_number, int piece_number) {
  return std::string(1, pass) + "_LIB M" + two_digits(static_cast<float>(library_number)) + "-" +
         number_to_hex(static_cast<float>(piece_number));
}

CourseMaker::Candidate CourseMaker::current_candidate() const {
  return Candidate{state_.library_number, state_.piece_number, state_.reverse_flag};
}

void CourseMaker::note_round_state() {
  const int state = (state_.library_number * 10 + state_.piece_number) * 2 + state_.reverse_flag;
  if (state < 0 || state >= kRoundStates) return;
  if (state_.round_states_seen[as_index(state)]) end_without_candidate();
  state_.round_states_seen[as_index(state)] = true;
}

void CourseMaker::end_without_candidate() {
  const int position = state_.course_position + 1;
  console_.set_colour(4);
  console_.locate(24, 1);
  console_.print(std::string(79, ' '));
  console_.locate(24, 1);
  console_.print(msg::no_fitting_piece());
  console_.wait_key();
  FileTable& files = console_.files();
  files.close(kInput);
  files.discard_unfinished();
  end_program(kStatusFailure, "no library piece fits course " +
                                  std::to_string(state_.course_number) + " at position " +
                                  std::to_string(position) + "; " + state_.output_file_name +
                                  " was not made");
}

}  // namespace krsx
