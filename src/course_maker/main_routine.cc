// The dialogue of a run: library count, output file check, header file check, the eight courses
// and the end. Sets library_count, output_file_name and output_existed, course_number, stage and
// the direction pass's library_file_name and section_offset; writes KRSX.MAK as file 2 (a new
// file beside an earlier one, unfinished until the end puts it in place), opens KRSXLIB.HED as
// file 1.
#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "course_maker/messages.h"
#include "formats/library.h"

namespace krsx {

namespace msg = course_messages;

CourseMaker::CourseMaker(Console& console, CourseMakerOptions options)
    : console_(console), options_(std::move(options)) {
  state_.output_file_name = std::string("KRSX.") + "MAK";
}

void CourseMaker::run() {
  console_.clear_screen();
  show_banner();
  console_.print_line();
  do {
    ask_library_count();
  } while (!check_output_file());
  check_header_file();
  start_output();
  for (state_.course_number = 1; state_.course_number <= 8; ++state_.course_number) make_course();
  finish_series();
}

void CourseMaker::show_banner() { console_.print_line(msg::banner()); }

void CourseMaker::ask_library_count() {
  while (true) {
    console_.set_colour(2);
    console_.print_line(msg::count_intro());
    state_.library_count = console_.read_number(msg::count_prompt());
    if (state_.library_count == 0) end_program();
    // A count such as 7.5 passes and is kept as entered.
    if (state_.library_count > 7 && state_.library_count <= 80) return;
  }
}

bool CourseMaker::check_output_file() {
  FileTable& files = console_.files();
  console_.set_colour(2);
  check_file_names();
  // Only measured: the check makes no file, and the new series is written beside an earlier one,
  // which stays until the new one is whole.
  files.open_input(state_.output_file_name, kOutput, /*notes_twins=*/false);
  console_.set_colour(3);
  if (files.length(kOutput) > 0) {
    console_.set_colour(6);
    console_.print_line();
    console_.print("  " + state_.output_file_name);
    console_.print_line(msg::output_exists());
    console_.set_colour(3);
    console_.print_line();
    console_.print_line("  " + state_.output_file_name + msg::output_recreated_so());
    console_.print_line(msg::delete_first_open() + state_.output_file_name +
                        msg::delete_first_close());
    state_.output_existed = true;
  } else {
    console_.print_line();
    console_.print_line("  " + state_.output_file_name + msg::output_created());
    state_.output_existed = false;
  }
  while (true) {
    console_.print_line();
    state_.answer = console_.read_text(msg::answer_prompt());
    if (state_.answer == "Y" || state_.answer == "y") {
      // The earlier series goes only when the new one takes its name.
      files.close(kOutput);
      return true;
    }
    if (state_.answer == "Q" || state_.answer == "q") {
      files.close(kOutput);
      end_program();
    }
    if (state_.answer == "N" || state_.answer == "n") {
      files.close(kOutput);
      return false;
    }
  }
}

void CourseMaker::check_header_file() {
  FileTable& files = console_.files();
  console_.clear_screen();
  console_.set_colour(7);
  show_banner();
  state_.header_chunk_size = 64;
  state_.output_position = 1;
  state_.library_file_name = std::string(library::kHeaderFileName);
  console_.locate(5, 2);
  console_.print_line(state_.library_file_name);
  files.open_input(state_.library_file_name, kInput);
  if (files.length(kInput) > 0) return;
  console_.set_colour(4);
  console_.print_line();
  console_.print_line("       " + state_.library_file_name + msg::missing_file());
  console_.print_line();
  console_.print_line(msg::press_any_key());
  files.close(kInput);
  // An empty one goes; a missing one is not made.
  if (files.exists(state_.library_file_name)) files.remove(state_.library_file_name);
  console_.wait_key(KeyWait::before_end);
  end_program(kStatusDone, "no KRSXLIB.HED here: run KRSXLIB first to make the library files");
}

// Every name the run may read or write is a file or nothing: a link, a FIFO, a device or a folder
// under one is refused before anything is written.
void CourseMaker::check_file_names() {
  FileTable& files = console_.files();
  files.require_regular(state_.output_file_name, "nothing is written over it");
  files.require_regular(library::kHeaderFileName, "it is not read");
  for (int library = 1; library <= library::kMostLibraries; ++library)
    files.require_regular(library::file_name(library), "it is not read");
}

void CourseMaker::start_output() {
  // A new file beside the earlier series, marked unfinished as it is made, so that no way of
  // ending leaves it, not even empty; it takes the name when the series is whole.
  console_.files().open_replacement(state_.output_file_name, kOutput);
  state_.name_character = 'o';
  copy_header_file();
  state_.series_piece_count = 0;
  show_legend();
}

void CourseMaker::show_legend() {
  console_.locate(20, 1);
  console_.set_colour(6);
  console_.print(msg::legend_road());
  console_.set_colour(2);
  console_.print(msg::legend_grass());
  console_.set_colour(3);
  console_.print_line(msg::legend_water());
  console_.locate(21, 1);
  console_.set_colour(7);
  console_.print(msg::legend_snow());
  console_.set_colour(4);
  console_.print_line(msg::legend_obstacle());
  console_.locate(22, 1);
  console_.set_colour(1);
  console_.print_line(msg::legend_other());
}

void CourseMaker::make_course() {
  state_.preview_line = 20;
  console_.locate(3, 2);
  console_.set_colour(7);
  console_.print("COURSE NO");
  console_.print_number(static_cast<float>(state_.course_number));
  console_.print_line();
  state_.name_character = number_to_text(static_cast<float>(state_.course_number)).back();
  console_.set_colour(2);
  state_.stage = Stage::first_piece;
  state_.mirror_toggle = {};
  search_course();
  record_course_plan();
  state_.auto_flag = false;
  state_.piece_number = 0;
  console_.set_colour(6);
  state_.library_file_name = library::file_name(state_.course_plan[1].library_number);
  console_.locate(5, 2);
  console_.print_line(piece_label('V', state_.course_plan[1].library_number, state_.piece_number));
  state_.stage = Stage::direction;
  state_.section_offset = library::kDirectionOffset;
  console_.locate(6, 2);
  console_.print_line("       ");
  write_direction_section();
  state_.section_offset = 0;
}

void CourseMaker::finish_series() {
  // Everything is written: from here on no way of ending takes the series away.
  console_.files().put_in_place(kOutput);
  write_plan_file();
  console_.locate(23, 1);
  console_.beep();
  console_.beep();
  console_.print_line(msg::finished());
  console_.wait_key(KeyWait::before_end);
  console_.files().close(kInput);
  console_.files().close(kOutput);
  end_program();
}

}  // namespace krsx
