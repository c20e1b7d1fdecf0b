// The dialogue of a run: library count, output file check, header file check, the eight courses
// and the end.
#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "course_maker/messages.h"
#include "formats/library.h"

namespace krsx {

namespace msg = course_messages;

CourseMaker::CourseMaker(Console& console)
    : console_(console), output_file_name_(std::string("KRSX.") + "MAK") {}

void CourseMaker::run() {
  console_.clear_screen();
  show_banner();
  console_.print_line();
  do {
    ask_library_count();
  } while (!check_output_file());
  check_header_file();
  start_output();
  for (course_number_ = 1; course_number_ <= 8; ++course_number_) make_course();
  finish_series();
}

void CourseMaker::show_banner() { console_.print_line(msg::banner()); }

void CourseMaker::ask_library_count() {
  while (true) {
    console_.set_colour(2);
    console_.print_line(msg::count_intro());
    library_count_ = console_.read_number(msg::count_prompt());
    if (library_count_ == 0) end_program();
    // A count such as 7.5 passes and is kept as entered.
    if (library_count_ > 7 && library_count_ <= 80) return;
  }
}

bool CourseMaker::check_output_file() {
  FileTable& files = console_.files();
  console_.set_colour(2);
  files.open(output_file_name_, 2);
  console_.set_colour(3);
  if (files.length(2) > 0) {
    console_.set_colour(6);
    console_.print_line();
    console_.print("  " + output_file_name_);
    console_.print_line(msg::output_exists());
    console_.set_colour(3);
    console_.print_line();
    console_.print_line("  " + output_file_name_ + msg::output_recreated_so());
    console_.print_line(msg::delete_first_open() + output_file_name_ + msg::delete_first_close());
    output_existed_ = true;
  } else {
    console_.print_line();
    console_.print_line("  " + output_file_name_ + msg::output_created());
    output_existed_ = false;
  }
  while (true) {
    console_.print_line();
    answer_ = console_.read_text(msg::answer_prompt());
    if (answer_ == "Y" || answer_ == "y") {
      files.close(2);
      if (output_existed_) files.remove(output_file_name_);
      return true;
    }
    if (answer_ == "Q" || answer_ == "q") {
      files.close(2);
      end_program();
    }
    if (answer_ == "N" || answer_ == "n") {
      files.close(2);
      // Only the empty file that the check itself created goes; an earlier series stays.
      if (!output_existed_) files.remove(output_file_name_);
      return false;
    }
  }
}

void CourseMaker::check_header_file() {
  FileTable& files = console_.files();
  console_.clear_screen();
  console_.set_colour(7);
  show_banner();
  header_chunk_size_ = 64;
  output_position_ = 1;
  library_file_name_ = std::string(library::kHeaderFileName);
  console_.locate(5, 2);
  console_.print_line(library_file_name_);
  files.open(library_file_name_, 1);
  if (files.length(1) > 0) return;
  console_.set_colour(4);
  console_.print_line();
  console_.print_line("       " + library_file_name_ + msg::missing_file());
  console_.print_line();
  console_.print_line(msg::press_any_key());
  files.close(1);
  files.remove(library_file_name_);
  console_.wait_key(KeyWait::before_end);
  end_program(kStatusDone, "no KRSXLIB.HED here: run KRSXLIB first to make the library files");
}

void CourseMaker::start_output() {
  console_.files().open(output_file_name_, 2);
  console_.files().set_unfinished(output_file_name_);
  name_character_ = 'o';
  copy_header_file();
  series_piece_count_ = 0;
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
  preview_line_ = 20;
  console_.locate(3, 2);
  console_.set_colour(7);
  console_.print("COURSE NO");
  console_.print_number(static_cast<float>(course_number_));
  console_.print_line();
  name_character_ = number_to_text(static_cast<float>(course_number_)).back();
  console_.set_colour(2);
  stage_ = 0;
  mirror_toggle_ = {};
  search_course();
  auto_flag_ = false;
  piece_number_ = 0;
  console_.set_colour(6);
  const std::string digits = two_digits(static_cast<float>(course_plan_[1].library_number));
  library_file_name_ = "KRSXLIB.M" + digits;
  console_.locate(5, 2);
  console_.print_line("V_LIB M" + digits + "-" + number_to_hex(static_cast<float>(piece_number_)));
  stage_ = 2;
  section_offset_ = library::kDirectionOffset;
  console_.locate(6, 2);
  console_.print_line("       ");
  write_direction_section();
  section_offset_ = 0;
}

void CourseMaker::finish_series() {
  // Everything is written: from here on no way of ending takes the series away.
  console_.files().clear_unfinished();
  console_.locate(23, 1);
  console_.beep();
  console_.beep();
  console_.print_line(msg::finished());
  console_.wait_key(KeyWait::before_end);
  console_.files().close(1);
  console_.files().close(2);
  end_program();
}

}  // namespace krsx
