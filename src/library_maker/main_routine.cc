// The dialogue of a run: the series digit, the header file, the eight courses offered one by one
// and the end. Opens the series file KRSX.LBn as file 1 (state_.input_name) and writes KRSXLIB.HED
// and each library file KRSXLIB.Mnn as file 2 (state_.output_name, a new file beside the earlier
// one that takes its name when whole), at state_.write_position; state_.rewind_position is where
// each course's search in file 1 starts.
#include <algorithm>
#include <cstring>
#include <string>

#include "console/basic_text.h"
#include "console/program_end.h"
#include "formats/library.h"
#include "formats/series.h"
#include "library_maker/library_maker.h"
#include "library_maker/messages.h"
#include "library_maker/window_scan.h"
#include "base/index.h"

namespace krsx {

namespace msg = library_messages;

namespace {

using series::kCourses;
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
  check_output_names();
  name_libraries();
  write_header_file();
  for (state_.course = 1; state_.course <= kCourses; ++state_.course) offer_course();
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
  state_.series_answer = console_.read_text(msg::series_prompt());
  if (state_.series_answer.empty()) return false;
  if (is_single_letter(state_.series_answer, 'Q')) finish();
  char first = state_.series_answer[0];
  if (first < '0' || first > '9') return false;
  state_.series_digit = first - '0';
  return true;
}

bool LibraryMaker::open_series() {
  state_.input_name = "krsx.LB" + std::to_string(state_.series_digit);
  FileTable& files = console_.files();
  files.open_input(state_.input_name, kInput);
  // Each course's sections are searched from the same place on: the series is read once.
  files.read_whole(kInput);
  if (files.length(kInput) != 0) {
    check_series_start();
    return true;
  }
  console_.print_line();
  console_.print("       KRSX.LB" + state_.series_answer);
  console_.print_line(msg::missing_file());
  console_.print_line(msg::press_any_key());
  files.close(kInput);
  // A missing file is not made: only an empty one that is there goes.
  if (files.exists(state_.input_name)) files.remove(state_.input_name);
  console_.wait_key();
  return false;
}

// A series begins with its lgo section, the bgm section follows it, and a course's section
// follows that. A file that does not, or that ends before its courses begin, would give a header
// file cut short or empty that the course maker copies into every series: the run ends before
// anything is written.
void LibraryMaker::check_series_start() {
  WindowScan scan{console_.files(), kInput, WindowScan::kWholeStretches};
  const std::string name = display_input_name();
  const std::string not_series = name + ": not a series file: ";
  const std::string cut = name + ": cut short before its courses begin: ";
  const std::string nothing = "; nothing was written";
  if (console_.files().read(kInput, series::kSectionNameBytes) != series::kLgoName)
    fail(not_series + "it does not begin with the section \"krsx.lgo\"" + nothing);
  const std::int64_t bgm_at = scan.find_marker(1, 2);
  if (bgm_at == 0) fail(cut + "it ends in its first section, \"krsx.lgo\"" + nothing);
  console_.files().seek(kInput, bgm_at);
  if (console_.files().read(kInput, series::kSectionNameBytes) != series::kBgmName)
    fail(not_series + "the section after \"krsx.lgo\" is not \"krsx.bgm\"" + nothing);
  if (bgm_at - 1 < series::kSectionHeaderBytes)
    fail(not_series + "its section \"krsx.lgo\" is shorter than a section header" + nothing);
  const std::int64_t course_at = scan.find_marker(bgm_at, bgm_at + 1);
  if (course_at == 0)
    fail(cut + "it ends in its section \"krsx.bgm\", at byte " +
         std::to_string(console_.files().length(kInput)) + nothing);
  if (course_at - bgm_at < series::kSectionHeaderBytes)
    fail(not_series + "its section \"krsx.bgm\" is shorter than a section header" + nothing);
  console_.files().seek(kInput, 1);
}

// Every name the run may read or write is a file or nothing: a link, a FIFO, a device or a folder
// under one is refused before anything is written.
void LibraryMaker::check_output_names() {
  FileTable& files = console_.files();
  files.require_regular(library::kHeaderFileName, "nothing is written over it");
  for (int course = 1; course <= kCourses; ++course) {
    files.require_regular(library::file_name(library::library_number(state_.series_digit, course)),
                          "nothing is written over it");
  }
}

void LibraryMaker::name_libraries() {
  for (int course = 1; course <= kCourses; ++course) {
    std::string number = std::to_string(library::library_number(state_.series_digit, course));
    at_place(state_.library_names, course) = "M" + right_part("00" + number, 2);
  }
  console_.set_colour(3);
  console_.print_line();
  console_.print_line(msg::libraries_from() + state_.library_names[0] + msg::libraries_to() +
                      state_.library_names.back() + msg::libraries_end());
  console_.set_colour(7);
  console_.print_line();
}

void LibraryMaker::write_header_file() {
  FileTable& files = console_.files();
  state_.write_position = 1;
  state_.input_length = files.length(kInput);
  console_.locate(14, 5);
  console_.print(std::string(library::kHeaderFileName) + msg::header_written());

  state_.output_name = std::string(library::kHeaderFileName);
  // Written beside the earlier header file, which stays until the new one is whole.
  open_output();
  state_.section_name = std::string(series::kLgoName);
  files.seek(kInput, 1);
  copy_section();
  state_.rewind_position = state_.write_position;
  files.seek(kInput, state_.rewind_position);
  state_.section_name = std::string(series::kBgmName);
  copy_section();
  files.seek(kInput, state_.rewind_position);
  put_output_in_place();
}

void LibraryMaker::offer_course() {
  console_.set_colour(2);
  for (int row : {14, 16, 17, 18}) {
    console_.locate(row, 5);
    console_.print_line(kBlankRow);
  }
  console_.locate(14, 5);
  console_.print(msg::course_word() + msg::full_width_number(state_.course));
  state_.course_answer = console_.read_text(msg::course_prompt());
  console_.set_colour(7);
  if (is_single_letter(state_.course_answer, 'Q')) finish();
  if (is_single_letter(state_.course_answer, 'N')) {
    console_.beep();
    return;
  }
  convert_course();
}

void LibraryMaker::convert_course() {
  FileTable& files = console_.files();
  state_.write_position = 1;
  state_.output_name =
      library::file_name(library::library_number(state_.series_digit, state_.course));
  console_.locate(16, 19);
  console_.print_line(msg::course_word() + msg::full_width_number(state_.course) +
                      msg::searching() + kFortyBlanks);

  // Written beside the earlier library file of the course, which stays until the new one is whole.
  open_output();
  state_.section_name = series::section_name(series::GridKind::map, state_.course);
  state_.grid_mode = GridMode::map;
  files.seek(kInput, state_.rewind_position);
  state_.map_found = convert_grid_section();
  files.seek(kInput, state_.rewind_position);

  state_.section_name = series::section_name(series::GridKind::direction, state_.course);
  state_.grid_mode = GridMode::direction;
  state_.direction_found = convert_grid_section();
  files.seek(kInput, state_.rewind_position);

  if (!state_.map_found || !state_.direction_found) {
    // Without both libraries the file's layout is wrong; the course maker must not see it. An
    // earlier library file of the course stays as it was.
    drop_output();
    report_not_converted();
    return;
  }
  put_output_in_place();
}

// The report is this program's own addition to the dialogue, so it keeps out of the dialogue's
// way: row 22 is below the course's progress lines (rows 16 to 18), the map error rows (20 and
// 21) and the row where "終了しました。" lands after the last course (19 or 20), and nothing of
// the dialogue clears it, so it stays readable while the next questions wait and at the end. The
// cursor is put back where the dialogue left it, since the end message is printed there.
void LibraryMaker::report_not_converted() {
  std::string missing = !state_.map_found
                            ? series::section_name(series::GridKind::map, state_.course)
                            : series::section_name(series::GridKind::direction, state_.course);
  int row = console_.text().cursor_row();
  int column = console_.text().cursor_column();
  console_.set_colour(4);
  console_.locate(kReportRow, 5);
  console_.print_line(kBlankRow);
  console_.locate(kReportRow, 5);
  console_.print_line(msg::course_word() + msg::full_width_number(state_.course) +
                      msg::not_converted() + missing + msg::section_missing());
  console_.set_colour(7);
  console_.locate(row, column);
}

void LibraryMaker::finish() {
  console_.files().close_all();
  console_.beep();
  console_.print_line();
  console_.print_line(msg::finished());
  end_program();
}

void LibraryMaker::write_output(std::string_view bytes) {
  std::memcpy(output_room(bytes.size()), bytes.data(), bytes.size());
  output_written(bytes.size());
}

// The file table would have sent its buffer on here: a write that fails fails at the same byte.
void LibraryMaker::send_output_when_full() {
  if (state_.output_filled >= BufferedFile::kWriteBufferBytes) send_output();
}

char* LibraryMaker::grow_output(std::size_t end) {
  state_.output_bytes.resize(std::max(end, 2 * state_.output_bytes.size()));
  return state_.output_bytes.data() + state_.output_filled;
}

// Bytes for a place already made: in memory while it is there, else through the file table.
void LibraryMaker::write_output_at(std::int64_t position, std::string_view bytes) {
  const std::int64_t end = position + static_cast<std::int64_t>(bytes.size());
  if (position < state_.sent_position) {
    const auto sent_part = static_cast<std::size_t>(std::min(end, state_.sent_position) - position);
    console_.files().write(kOutput, position, bytes.substr(0, sent_part));
    bytes.remove_prefix(sent_part);
    position += static_cast<std::int64_t>(sent_part);
  }
  if (bytes.empty()) return;
  const auto at = static_cast<std::size_t>(position - state_.sent_position);
  if (at + bytes.size() > state_.output_filled) {
    // Past what is made, as a positioned write may go: the bytes between read as zeros.
    if (at + bytes.size() > state_.output_bytes.size()) grow_output(at + bytes.size());
    std::fill(state_.output_bytes.begin() + static_cast<std::ptrdiff_t>(state_.output_filled),
              state_.output_bytes.begin() + static_cast<std::ptrdiff_t>(at), '\0');
    state_.output_filled = at + bytes.size();
  }
  std::memcpy(state_.output_bytes.data() + at, bytes.data(), bytes.size());
}

void LibraryMaker::send_output() {
  if (state_.output_filled == 0) return;
  console_.files().write(kOutput, state_.sent_position,
                         std::string_view(state_.output_bytes.data(), state_.output_filled));
  state_.sent_position += static_cast<std::int64_t>(state_.output_filled);
  state_.output_filled = 0;
}

void LibraryMaker::open_output() {
  console_.files().open_replacement(state_.output_name, kOutput);
  if (state_.output_bytes.size() < BufferedFile::kWriteBufferBytes)
    state_.output_bytes.resize(BufferedFile::kWriteBufferBytes);
  state_.output_filled = 0;
  state_.sent_position = 1;
}

void LibraryMaker::put_output_in_place() {
  send_output();
  console_.files().put_in_place(kOutput);
}

// File 2 goes unfinished, and the bytes not sent with it.
void LibraryMaker::drop_output() {
  state_.output_filled = 0;
  console_.files().discard_unfinished();
}

std::string LibraryMaker::display_input_name() const {
  return "KRSX.LB" + std::to_string(state_.series_digit);
}

}  // namespace krsx
