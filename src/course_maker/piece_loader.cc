// Loading a piece: its rows are read from the library file, mirrored for a reversed piece,
// encoded into the output file and, in the search pass, drawn as preview lines.
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"

namespace krsx {

namespace {

std::string colour_digits(const std::string& row) {
  std::string digits;
  for (int column = 0; column < series::kCells; ++column) {
    digits += tiles::colour_digit(static_cast<std::uint8_t>(row[column]));
  }
  return digits;
}

}  // namespace

void CourseMaker::load_piece() {
  FileTable& files = console_.files();
  const int row_count = library::rows_in_piece(piece_number_);
  const bool reversed = course_plan_[course_position_].piece_code % 2 == 1;
  const bool search_pass = stage_ < 2;
  files.seek(1, library::first_row_position(piece_number_, section_offset_));
  for (int row_index = 0; row_index < row_count; ++row_index) {
    std::string row = files.read(1, series::kRowBytes);
    // The search passes over short library files, so this is a file that changed during the run.
    if (row.size() < static_cast<std::size_t>(series::kRowBytes)) {
      fail(library_file_name_ + " ends inside piece " + std::to_string(piece_number_));
    }
    console_.locate(6, 2);
    if (reversed) {
      console_.set_colour(4);
      console_.print_line("REVERSE");
      console_.set_colour(search_pass ? 2 : 6);
      row = tiles::mirror_row(row, search_pass ? tiles::RowKind::map : tiles::RowKind::direction,
                              mirror_toggle_);
    } else {
      console_.print_line("       ");
    }
    files.write(2, output_position_, rle::encode_row(row));
    output_position_ = files.position(2);
    if (search_pass) {
      colour_digits_ = colour_digits(row);
      draw_preview_line();
    }
  }
}

void CourseMaker::draw_preview_line() {
  int left_edge = 60 * course_number_ + 52;
  if (pieces_shown_ > 5) left_edge += 30;
  for (int column = 1; column <= series::kCells; ++column) {
    console_.plot(static_cast<float>(left_edge + column - 1), static_cast<float>(preview_line_),
                  colour_digits_[column - 1] - '0');
  }
  ++preview_line_;
}

}  // namespace krsx
