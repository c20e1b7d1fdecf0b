// Loading a piece: its rows are read from the library file, mirrored for a reversed piece,
// encoded into the output file and, in the search pass, drawn as preview lines.
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"

namespace krsx {

namespace {

void take_colour_digits(std::string_view row, std::string& digits) {
  digits.resize(series::kCells);
  for (int column = 0; column < series::kCells; ++column) {
    digits[column] = tiles::colour_digit(static_cast<std::uint8_t>(row[column]));
  }
}

}  // namespace

void CourseMaker::load_piece() {
  FileTable& files = console_.files();
  const int row_count = library::rows_in_piece(state_.piece_number);
  const bool reversed = state_.course_plan[state_.course_position].piece_code % 2 == 1;
  const bool search_pass = state_.stage < 2;
  files.seek(1, library::first_row_position(state_.piece_number, state_.section_offset));
  for (int row_index = 0; row_index < row_count; ++row_index) {
    std::string_view read = files.read_view(1, series::kRowBytes);
    // The search passes over short library files, so this is a file that changed during the run.
    if (read.size() < static_cast<std::size_t>(series::kRowBytes)) {
      fail(state_.library_file_name + " ends inside piece " + std::to_string(state_.piece_number));
    }
    char stored[series::kRowBytes];
    std::copy(read.begin(), read.end(), stored);
    std::string_view row(stored, series::kRowBytes);
    char mirrored[tiles::kMirroredRowBytes];
    console_.locate(6, 2);
    if (reversed) {
      console_.set_colour(4);
      console_.print_line("REVERSE");
      console_.set_colour(search_pass ? 2 : 6);
      auto kind = search_pass ? tiles::RowKind::map : tiles::RowKind::direction;
      row = std::string_view(mirrored, tiles::mirror_row_to(row, kind, state_.mirror_toggle, mirrored));
    } else {
      console_.print_line("       ");
    }
    char encoded[rle::kMaxEncodedRowBytes];
    files.write(2, state_.output_position, std::string_view(encoded, rle::encode_row_to(row, encoded)));
    state_.output_position = files.position(2);
    if (search_pass) {
      take_colour_digits(row, state_.colour_digits);
      draw_preview_line();
    }
  }
}

void CourseMaker::draw_preview_line() {
  int left_edge = 60 * state_.course_number + 52;
  if (state_.pieces_shown > 5) left_edge += 30;
  std::uint8_t colours[series::kCells];
  for (int column = 0; column < series::kCells; ++column)
    colours[column] = static_cast<std::uint8_t>(state_.colour_digits[column] - '0');
  console_.plot_row(static_cast<float>(left_edge), static_cast<float>(state_.preview_line), colours,
                    series::kCells);
  ++state_.preview_line;
}

}  // namespace krsx
