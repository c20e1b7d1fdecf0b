// Assembly of the output series file around the encoded rows: the header file copy, the section
// headers with their data length fields, and the direction pass over a finished course.
// Reads file 1 (KRSXLIB.HED, then the chosen pieces' library files) and writes file 2 (KRSX.MAK)
// at output_position; keeps length_field_position, and in the direction pass walks course_plan.
#include "console/basic_text.h"
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/series.h"
#include "base/index.h"

namespace krsx {

namespace {

// The section header from its length field to its end: the data begins after it.
constexpr int kHeaderAfterLengthField = series::kSectionHeaderBytes - series::kLengthFieldOffset;

void copy_bytes(FileTable& files, std::int64_t count, std::int64_t& output_position) {
  const std::string bytes = files.read(CourseMaker::kInput, count);
  files.write(CourseMaker::kOutput, output_position, bytes);
  output_position = files.position(CourseMaker::kOutput);
}

}  // namespace

void CourseMaker::copy_section_header() {
  FileTable& files = console_.files();
  // The marker ("krsx.md" or the like), the section name's last character replaced by
  // name_character (the course's number; 'o' for the header file's first section), the rest up
  // to the length field, then the length field and the rest of the header.
  copy_bytes(files, series::kMarkerBytes, state_.output_position);
  files.read(kInput, 1);
  files.write(kOutput, state_.output_position, std::string(1, state_.name_character));
  state_.output_position = files.position(kOutput);
  copy_bytes(files, series::kLengthFieldOffset - series::kSectionNameBytes, state_.output_position);
  state_.length_field_position = state_.output_position;
  copy_bytes(files, kHeaderAfterLengthField, state_.output_position);
}

void CourseMaker::copy_header_file() {
  FileTable& files = console_.files();
  const std::int64_t header_length = files.length(kInput);
  // Without a whole section header the copy would put the lgo section's name over its data.
  if (header_length < series::kSectionHeaderBytes) {
    fail(state_.library_file_name + " is damaged: " + std::to_string(header_length) +
         " bytes, shorter than a section header");
  }
  copy_section_header();
  do {
    const std::string chunk = files.read(kInput, state_.header_chunk_size);
    if (!chunk.empty()) {
      files.write(kOutput, state_.output_position, chunk);
      state_.output_position = files.position(kOutput);
    }
  } while (files.position(kInput) <= header_length);
  files.close(kInput);
}

void CourseMaker::write_direction_section() {
  FileTable& files = console_.files();
  for (state_.course_position = 1; state_.course_position <= kPositions; ++state_.course_position) {
    const PlanRow& row = state_.course_plan[as_index(state_.course_position)];
    files.close(kInput);
    state_.library_file_name = library::file_name(row.library_number);
    const std::string label = piece_label('V', row.library_number, row.piece_number);
    files.open_input(state_.library_file_name, kInput);
    if (state_.course_position == 1) {
      files.seek(kInput, library::section_header_position(state_.section_offset));
      copy_section_header();
    }
    state_.piece_number = row.piece_number;
    console_.locate(5, 2);
    console_.print_line(label);
    load_piece();
  }
  state_.course_position = kPositions;
  finish_section();
  files.close(kInput);
}

void CourseMaker::finish_section() {
  const std::int64_t data_length =
      state_.output_position - (state_.length_field_position + kHeaderAfterLengthField);
  console_.files().write(kOutput, state_.length_field_position,
                         series::length_field(static_cast<std::uint32_t>(data_length)));
}

}  // namespace krsx
