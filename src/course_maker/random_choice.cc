// Auto mode: candidates drawn from the random source and the clock together, the clock's choice
// of orientation, and the check that keeps a series from using a piece twice the same way round.
// Sets library_number, piece_number and reverse_flag; reads series_history, keeps repeat_count and
// history_window_start; check_any_piece_fits reads the header lines of every library as file 1.
#include <algorithm>

#include "console/basic_text.h"
#include "course_maker/course_maker.h"
#include "course_maker/messages.h"
#include "formats/library.h"
#include "base/index.h"

namespace krsx {

namespace msg = course_messages;

namespace {

constexpr int kDeadEndRepeats = 30;

}  // namespace

int CourseMaker::draw_value() {
  const float fraction = console_.random_fraction();
  // The units digit of the seconds makes two runs with the same generator draw differently.
  const float seconds_digit = text_to_number(right_part(console_.time_of_day(), 1));
  return static_cast<int>(round_half_even(fraction * 100.0f + seconds_digit));
}

void CourseMaker::random_choice() {
  const int divisor = static_cast<int>(round_half_even(state_.library_count));
  if (state_.stage == Stage::first_piece) {
    state_.piece_number = 0;
    state_.library_number = draw_value() % divisor + 1;
  } else {
    do {
      state_.library_number = draw_value() % divisor + 1;
      state_.piece_number = draw_value() % library::kPieces;
    } while (state_.piece_number == 0 || state_.piece_number == library::kLastPiece);
  }
  if (state_.course_position == kPositions - 1) state_.piece_number = library::kLastPiece;
}

void CourseMaker::reverse_preference() {
  const int seconds =
      static_cast<int>(round_half_even(text_to_number(right_part(console_.time_of_day(), 2))));
  state_.reverse_flag = seconds % 3 == 0 ? 1 : 0;
}

bool CourseMaker::repeat_check() {
  const int code = state_.course_plan[as_index(state_.course_position)].piece_code;
  const int count = state_.series_piece_count;
  const int first_place = state_.history_window_start + 1;
  bool repeat = false;
  if (first_place <= count) {
    // The counter is shown again for every place compared, up to the first repeat, and the count
    // does not change meanwhile: each showing writes the same bytes at the same place, so the
    // screen and the transcript after the first are those after the last.
    show_search_count();
    const auto history = state_.series_history.begin();
    repeat = std::find(history + first_place, history + count + 1, code) != history + count + 1;
  }
  if (!repeat) {
    state_.repeat_count = 0;
    return true;
  }
  ++state_.repeat_count;
  if (state_.repeat_count < kDeadEndRepeats) return false;
  console_.beep();
  console_.set_colour(4);
  console_.locate(16, 1);
  console_.print_line(msg::dead_end());
  console_.set_colour(2);
  state_.history_window_start = static_cast<int>(round_half_even(static_cast<float>(count) / 2.0f));
  if (state_.repeat_count > kDeadEndRepeats) state_.history_window_start = count - 1;
  return false;
}

void CourseMaker::show_search_count() {
  console_.locate(16, 1);
  console_.print("SERCH");
  console_.print_line("         ");
  console_.locate(16, 1);
  console_.print("SERCH");
  console_.print_number(static_cast<float>(state_.repeat_count));
  console_.print_line();
}

void CourseMaker::check_any_piece_fits() {
  state_.fit_checked = true;
  FileTable& files = console_.files();
  const int divisor = static_cast<int>(round_half_even(state_.library_count));
  const int position = state_.course_position + 1;
  const bool first = state_.stage == Stage::first_piece;
  const int first_piece = first                    ? library::kStartPiece
                          : position == kPositions ? library::kLastPiece
                                                   : library::kFirstMiddlePiece;
  const int last_piece = first                    ? library::kStartPiece
                         : position == kPositions ? library::kLastPiece
                                                  : library::kLastMiddlePiece;
  files.close(kInput);
  for (int library = 1; library <= divisor; ++library) {
    const std::string name = library::file_name(library);
    // Looking must not create the files that are missing.
    if (!files.exists(name)) continue;
    files.open_input(name, kInput);
    const bool complete = files.length(kInput) >= library::kFileBytes;
    for (int piece = first_piece; complete && piece <= last_piece; ++piece) {
      files.seek(kInput, library::header_line_position(piece));
      const std::string line = files.read(kInput, library::kHeaderLineBytes);
      const std::string entry = library::entry_code(line);
      if (library::exit_code(line) == library::kClosedLaneCode) continue;
      if (library::codes_connect(state_.previous_exit_code, entry) ||
          library::codes_connect(state_.previous_exit_code, library::reverse_code(entry))) {
        files.close(kInput);
        return;
      }
    }
    files.close(kInput);
  }
  end_without_candidate();
}

}  // namespace krsx
