// The dialogue of a run: the series digit, the header file, the eight courses offered one by one
// and the end. Opens the series file KRSX.LBn as file 1 (input_name_) and writes KRSXLIB.HED and
// each library file KRSXLIB.Mnn as file 2 (output_name_, marked unfinished while written), at
// write_position_; rewind_position_ is where each course's search in file 1 starts.
#include <string>

#include "console/basic_text.h"
#include "console/program_end.h"
#include "formats/library.h"
#include "formats/series.h"
#include "library_maker/library_maker.h"
#include "library_maker/messages.h"
#include "base/index.h"

namespace krsx {

namespace msg = library_messages;

namespace {

constexpr int kCourses = 8;
constexpr int kReportRow = 22;  // the report of a course that cannot be converted
const std::string kBlankRow(70, ' ');
const std::string kFortyBlanks(40, ' ');

bool is_single_letter(const std::string& answer, char upper) {
  return answer.size() == 1 && (answer[0] == upper || answer[0] == upper - 'A' + 'a');
}

}  // namespace

LibraryMaker::LibraryMaker(Console& console) : console_(console) {}

void LibraryMaker::run() {
  for (;;) {
    show_start();
    if (!ask_series()) continue;
    if (open_series()) break;
  }
  name_libraries();
  write_header_file();
  for (course_ = 1; course_ <= kCourses; ++course_) offer_course();
  finish();
}

void LibraryMaker::show_start() {
  console_.clear_screen();
  console_.set_colour(7);
  console_.print_line(msg::banner());
  console_.set_colour(6);
  console_.print_line();
  console_.print_line(msg::rename_hint_1());
  console_.print_line(msg::rename_hint_2());
  console_.print_line();
}

bool LibraryMaker::ask_series() {
  console_.set_colour(2);
  series_answer_ = console_.read_text(msg::series_prompt());
  if (series_answer_.empty()) return false;
  if (is_single_letter(series_answer_, 'Q')) finish();
  char first = series_answer_[0];
  if (first < '0' || first > '9') return false;
  series_digit_ = first - '0';
  return true;
}

bool LibraryMaker::open_series() {
  input_name_ = "krsx.LB" + std::to_string(series_digit_);
  FileTable& files = console_.files();
  files.open(input_name_, kInput);
  if (files.length(kInput) != 0) return true;
  console_.print_line();
  console_.print("       KRSX.LB" + series_answer_);
  console_.print_line(msg::missing_file());
  console_.print_line(msg::press_any_key());
  files.close(kInput);
  files.remove(input_name_);
  console_.wait_key();
  return false;
}

void LibraryMaker::name_libraries() {
  for (int course = 1; course <= kCourses; ++course) {
    std::string number = std::to_string(library::library_number(series_digit_, course));
    at_place(library_names_, course) = "M" + right_part("00" + number, 2);
  }
  console_.set_colour(3);
  console_.print_line();
  console_.print_line(msg::libraries_from() + library_names_[0] + msg::libraries_to() +
                      library_names_[7] + msg::libraries_end());
  console_.set_colour(7);
  console_.print_line();
}

void LibraryMaker::write_header_file() {
  FileTable& files = console_.files();
  write_position_ = 1;
  input_length_ = files.length(kInput);
  console_.locate(14, 5);
  console_.print(std::string(library::kHeaderFileName) + msg::header_written());

  output_name_ = std::string(library::kHeaderFileName);
  // A header file cut short, or left empty by the open that creates it, would be taken by the
  // course maker for a sound one or a missing one: it is marked before it is made. An earlier
  // one goes anyway, a few lines below.
  mark_unfinished_before_open();
  files.open(output_name_, kOutput);
  if (files.length(kOutput) != 0) {
    files.close(kOutput);
    files.remove(output_name_);
    files.set_unfinished(output_name_);
    files.open(output_name_, kOutput);
  }
  section_name_ = std::string(series::kLgoName);
  files.seek(kInput, 1);
  copy_section();
  rewind_position_ = write_position_;
  files.seek(kInput, rewind_position_);
  section_name_ = std::string(series::kBgmName);
  copy_section();
  files.seek(kInput, rewind_position_);
  files.close(kOutput);
  files.clear_unfinished();
}

void LibraryMaker::offer_course() {
  console_.set_colour(2);
  for (int row : {14, 16, 17, 18}) {
    console_.locate(row, 5);
    console_.print_line(kBlankRow);
  }
  console_.locate(14, 5);
  console_.print(msg::course_word() + msg::full_width_number(course_));
  course_answer_ = console_.read_text(msg::course_prompt());
  console_.set_colour(7);
  if (is_single_letter(course_answer_, 'Q')) finish();
  if (is_single_letter(course_answer_, 'N')) {
    console_.beep();
    return;
  }
  convert_course();
}

void LibraryMaker::convert_course() {
  FileTable& files = console_.files();
  write_position_ = 1;
  output_name_ = library::file_name(library::library_number(series_digit_, course_));
  console_.locate(16, 19);
  console_.print_line(msg::course_word() + msg::full_width_number(course_) + msg::searching() +
                      kFortyBlanks);

  mark_unfinished_before_open();
  files.open(output_name_, kOutput);
  if (files.length(kOutput) != 0) {
    files.close(kOutput);
    files.remove(output_name_);
  }
  files.close(kOutput);
  files.set_unfinished(output_name_);
  files.open(output_name_, kOutput);

  section_name_ = series::section_name(series::GridKind::map, course_);
  grid_mode_ = GridMode::map;
  files.seek(kInput, rewind_position_);
  map_found_ = convert_grid_section();
  files.seek(kInput, rewind_position_);

  section_name_ = series::section_name(series::GridKind::direction, course_);
  grid_mode_ = GridMode::direction;
  direction_found_ = convert_grid_section();
  files.seek(kInput, rewind_position_);
  files.close(kOutput);

  if (!map_found_ || !direction_found_) {
    // Without both libraries the file's layout is wrong; the course maker must not see it.
    files.remove(output_name_);
    files.clear_unfinished();
    report_not_converted();
    return;
  }
  files.clear_unfinished();
}

// The report is this program's own addition to the dialogue, so it keeps out of the dialogue's
// way: row 22 is below the course's progress lines (rows 16 to 18), the map error rows (20 and
// 21) and the row where "終了しました。" lands after the last course (19 or 20), and nothing of
// the dialogue clears it, so it stays readable while the next questions wait and at the end. The
// cursor is put back where the dialogue left it, since the end message is printed there.
void LibraryMaker::report_not_converted() {
  std::string missing = !map_found_ ? series::section_name(series::GridKind::map, course_)
                                    : series::section_name(series::GridKind::direction, course_);
  int row = console_.text().cursor_row();
  int column = console_.text().cursor_column();
  console_.set_colour(4);
  console_.locate(kReportRow, 5);
  console_.print_line(kBlankRow);
  console_.locate(kReportRow, 5);
  console_.print_line(msg::course_word() + msg::full_width_number(course_) + msg::not_converted() +
                      missing + msg::section_missing());
  console_.set_colour(7);
  console_.locate(row, column);
}

// An output file that is not there yet is marked unfinished before the open creates it, so that
// no signal between the two leaves an empty library or header file. One that is there is the
// user's until the dialogue removes it.
void LibraryMaker::mark_unfinished_before_open() {
  FileTable& files = console_.files();
  if (!files.exists(output_name_)) files.set_unfinished(output_name_);
}

void LibraryMaker::finish() {
  console_.files().close_all();
  console_.beep();
  console_.print_line();
  console_.print_line(msg::finished());
  end_program();
}

void LibraryMaker::write_output(std::string_view bytes) {
  console_.files().write(kOutput, write_position_, bytes);
  write_position_ += static_cast<std::int64_t>(bytes.size());
}

std::string LibraryMaker::display_input_name() const {
  return "KRSX.LB" + std::to_string(series_digit_);
}

}  // namespace krsx
