// The piece search of one course: candidates are stepped through (or drawn in auto mode), tested
// against the previous exit code, shown with their preview, and accepted, skipped, jumped over or
// abandoned by the user.
#include <cmath>
#include <string>

#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "course_maker/messages.h"
#include "formats/library.h"

namespace krsx {

namespace msg = course_messages;

namespace {

constexpr int kRoundStates = 81 * 10 * 2;  // library number 0 to 80, piece 0 to 9, two flags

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
  } while (course_position_ < kPositions);
  finish_section();
  console_.files().close(1);
}

void CourseMaker::start_search() {
  pieces_shown_ = 0;
  library_number_ = 0;
  course_position_ = 0;
  reverse_flag_ = 1;
  repeat_count_ = 0;
  first_skipped_.reset();
  saved_output_position_ = output_position_;
  saved_pieces_shown_ = 0;
  saved_preview_line_ = preview_line_;
}

void CourseMaker::start_position() {
  piece_number_ = 0;
  round_states_seen_.assign(kRoundStates, false);
  unfit_draws_ = 0;
  fit_checked_ = false;
}

void CourseMaker::find_candidate() {
  while (!test_next_candidate()) {
  }
}

bool CourseMaker::test_next_candidate() {
  choose_candidate();
  ++series_piece_count_;
  ++course_position_;
  PlanRow& plan = course_plan_[course_position_];
  plan.library_number = library_number_;
  plan.piece_number = piece_number_;
  if (course_position_ == kPositions) {
    piece_number_ = library::kLastPiece;
    plan.piece_number = piece_number_;
  }
  bool fits = open_candidate_library();
  if (fits) {
    read_piece_codes();
    if (auto_flag_) reverse_preference();
    fits = connection_test() && exit_code_ != "111";
  }
  if (!fits) {
    if (auto_flag_) ++unfit_draws_;
    undo_candidate();
    return false;
  }
  if (auto_flag_ && !repeat_check()) {
    undo_candidate();
    return false;
  }
  return true;
}

void CourseMaker::choose_candidate() {
  if (auto_flag_) {
    if (!fit_checked_ && unfit_draws_ >= kUnfitDrawsBeforeCheck) check_any_piece_fits();
    random_choice();
  } else {
    note_round_state();
    sequential_step();
  }
}

void CourseMaker::sequential_step() {
  if (stage_ == 0) {
    piece_number_ = 0;
    if (reverse_flag_ == 1) {
      ++library_number_;
      reverse_flag_ = 0;
    } else {
      reverse_flag_ = 1;
    }
    if (library_number_ > library_count_) library_number_ = 1;
    return;
  }
  if (reverse_flag_ == 1) {
    reverse_flag_ = 0;
    ++piece_number_;
  } else {
    reverse_flag_ = 1;
  }
  if (piece_number_ > 8) {
    ++library_number_;
    if (library_number_ > library_count_) library_number_ = 1;
    piece_number_ = 1;
  }
}

bool CourseMaker::open_candidate_library() {
  FileTable& files = console_.files();
  files.close(1);
  const std::string digits = two_digits(static_cast<float>(library_number_));
  library_file_name_ = "KRSXLIB.M" + digits;
  label_ = "M_LIB M" + digits + "-" + number_to_hex(static_cast<float>(piece_number_));
  files.open(library_file_name_, 1);
  const std::int64_t length = files.length(1);
  if (length >= library::kFileBytes) return true;
  console_.set_colour(4);
  console_.locate(24, 1);
  if (length == 0) {
    console_.print(library_file_name_ + msg::missing_file());
    files.close(1);
    files.remove(library_file_name_);
  } else {
    // A short file may be the only copy of a course: it is reported, never deleted or read.
    console_.print(library_file_name_ + msg::damaged_file());
    files.close(1);
  }
  console_.set_colour(2);
  return false;
}

void CourseMaker::read_piece_codes() {
  FileTable& files = console_.files();
  files.seek(1, library::header_line_position(piece_number_));
  const std::string line = files.read(1, library::kHeaderLineBytes);
  entry_code_ = library::entry_code(line);
  exit_code_ = library::exit_code(line);
}

bool CourseMaker::connection_test() {
  PlanRow& plan = course_plan_[course_position_];
  const int stored_code = (library_number_ * 10 + piece_number_) * 2;
  if (reverse_flag_ == 0 && library::codes_connect(previous_exit_code_, entry_code_)) {
    plan.piece_code = stored_code;
    exit_code_used_ = exit_code_;
    return true;
  }
  reverse_flag_ = 1;
  if (!library::codes_connect(previous_exit_code_, library::reverse_code(entry_code_))) {
    return false;
  }
  plan.piece_code = stored_code + 1;
  exit_code_used_ = library::reverse_code(exit_code_);
  return true;
}

void CourseMaker::show_candidate() {
  saved_output_position_ = output_position_;
  if (course_position_ == 1) copy_section_header();
  console_.locate(5, 2);
  console_.print_line(label_);
  saved_pieces_shown_ = pieces_shown_;
  saved_preview_line_ = preview_line_;
  ++pieces_shown_;
  if (pieces_shown_ == 6) preview_line_ -= 150;
  load_piece();
  round_states_seen_.assign(kRoundStates, false);
}

bool CourseMaker::decide() {
  if (auto_flag_) return true;
  while (true) {
    show_menu();
    if (answer_ == "Q" || answer_ == "q") {
      confirm_quit();
      continue;
    }
    if (answer_ == "A" || answer_ == "a") {
      auto_flag_ = true;
      skip_candidate();
      return false;
    }
    if (text_to_number(answer_) != 0) {
      if (jump()) return false;
      continue;
    }
    if (answer_ == "Y" || answer_ == "y") {
      reverse_flag_ = 1;
      first_skipped_.reset();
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
  if (first_skipped_ && *first_skipped_ == current_candidate()) {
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
  answer_ = console_.read_text("SELECT ", /*down_arrow_answers=*/true);
  console_.set_colour(2);
}

void CourseMaker::confirm_quit() {
  console_.set_colour(4);
  console_.locate(16, 1);
  console_.print_line(msg::discard_course());
  console_.locate(17, 1);
  console_.print_line(msg::will_end());
  console_.locate(18, 1);
  answer_ = console_.read_text(" OK (Y/N)");
  console_.set_colour(7);
  if (answer_ != "Y" && answer_ != "y") return;
  FileTable& files = console_.files();
  files.close(1);
  files.close(2);
  files.remove(output_file_name_);
  files.clear_unfinished();
  end_program();
}

bool CourseMaker::jump() {
  reverse_flag_ = 1;
  const float number = text_to_number(answer_);
  // Only a library that exists by number: a fraction or a negative number names no file.
  if (number > library_count_ || number < 1 || number != std::floor(number)) return false;
  const int library = static_cast<int>(number);
  library_number_ = stage_ == 0 ? library - 1 : library;
  piece_number_ = 0;
  restore_saved_place();
  undo_candidate();
  return true;
}

void CourseMaker::skip_candidate() {
  restore_saved_place();
  undo_candidate();
  if (!first_skipped_) first_skipped_ = current_candidate();
}

void CourseMaker::restore_saved_place() {
  output_position_ = saved_output_position_;
  pieces_shown_ = saved_pieces_shown_;
  preview_line_ = saved_preview_line_;
}

void CourseMaker::undo_candidate() {
  --course_position_;
  --series_piece_count_;
}

void CourseMaker::accept_candidate() {
  previous_exit_code_ = exit_code_used_;
  if (stage_ == 0) stage_ = 1;
  series_history_[series_piece_count_] = course_plan_[course_position_].piece_code;
}

CourseMaker::Candidate CourseMaker::current_candidate() const {
  return Candidate{library_number_, piece_number_, reverse_flag_};
}

void CourseMaker::note_round_state() {
  const int state = (library_number_ * 10 + piece_number_) * 2 + reverse_flag_;
  if (state < 0 || state >= kRoundStates) return;
  if (round_states_seen_[state]) end_without_candidate();
  round_states_seen_[state] = true;
}

void CourseMaker::end_without_candidate() {
  const int position = course_position_ + 1;
  console_.set_colour(4);
  console_.locate(24, 1);
  console_.print(std::string(79, ' '));
  console_.locate(24, 1);
  console_.print(msg::no_fitting_piece());
  console_.wait_key();
  FileTable& files = console_.files();
  files.close(1);
  files.close(2);
  files.remove(output_file_name_);
  files.clear_unfinished();
  end_program(kStatusFailure, "no library piece fits course " + std::to_string(course_number_) +
                                  " at position " + std::to_string(position) + "; " +
                                  output_file_name_ + " removed");
}

}  // namespace krsx
