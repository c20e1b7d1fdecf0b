// Assembly of the output series file around the encoded rows: the header file copy, the section
// headers with their data length fields, and the direction pass over a finished course.
#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/series.h"

namespace krsx {

namespace {

void copy_bytes(FileTable& files, std::int64_t count, std::int64_t& output_position) {
  const std::string bytes = files.read(1, count);
  files.write(2, output_position, bytes);
  output_position = files.position(2);
}

}  // namespace

void CourseMaker::copy_section_header() {
  FileTable& files = console_.files();
  copy_bytes(files, 7, state_.output_position);
  files.read(1, 1);
  files.write(2, state_.output_position, std::string(1, state_.name_character));
  state_.output_position = files.position(2);
  copy_bytes(files, 10, state_.output_position);
  state_.length_field_position = state_.output_position;
  copy_bytes(files, 14, state_.output_position);
}

void CourseMaker::copy_header_file() {
  FileTable& files = console_.files();
  const std::int64_t header_length = files.length(1);
  // Without a whole section header the copy would put the lgo section's name over its data.
  if (header_length < series::kSectionHeaderBytes) {
    fail(state_.library_file_name + " is damaged: " + std::to_string(header_length) +
         " bytes, shorter than a section header");
  }
  copy_section_header();
  do {
    const std::string chunk = files.read(1, state_.header_chunk_size);
    if (!chunk.empty()) {
      files.write(2, state_.output_position, chunk);
      state_.output_position = files.position(2);
    }
  } while (files.position(1) <= header_length);
  files.close(1);
}

void CourseMaker::write_direction_section() {
  FileTable& files = console_.files();
  for (state_.course_position = 1; state_.course_position <= kPositions; ++state_.course_position) {
    const PlanRow& row = state_.course_plan[state_.course_position];
    files.close(1);
    const std::string digits = two_digits(static_cast<float>(row.library_number));
    state_.library_file_name = "KRSXLIB.M" + digits;
    const std::string label =
        "V_LIB M" + digits + "-" + number_to_hex(static_cast<float>(row.piece_number));
    files.open(state_.library_file_name, 1);
    if (state_.course_position == 1) {
      files.seek(1, library::section_header_position(state_.section_offset));
      copy_section_header();
    }
    state_.piece_number = row.piece_number;
    console_.locate(5, 2);
    console_.print_line(label);
    load_piece();
  }
  state_.course_position = kPositions;
  finish_section();
  files.close(1);
}

void CourseMaker::finish_section() {
  const std::int64_t data_length = state_.output_position - (state_.length_field_position + 14);
  console_.files().write(2, state_.length_field_position,
                         series::length_field(static_cast<std::uint32_t>(data_length)));
}

}  // namespace krsx
