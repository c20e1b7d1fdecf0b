// Loading a piece: its rows are read from the library file, mirrored for a reversed piece,
// encoded into the output file and, in the search pass, drawn as preview lines. Reads file 1 at
// the piece of piece_number (and section_offset), writes file 2 at output_position and moves it
// on, turns mirror_toggle, and draws at preview_line, which it moves on.
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "base/index.h"

namespace krsx {

namespace {

constexpr int kStripPitch = 60;
constexpr int kStripLeftOfCourseZero = 52;
constexpr int kPiecesInFirstColumn = 5;
constexpr int kSecondColumnShift = 30;

}  // namespace

void CourseMaker::load_piece() {
  FileTable& files = console_.files();
  const int row_count = library::rows_in_piece(state_.piece_number);
  const bool reversed = state_.course_plan[as_index(state_.course_position)].piece_code % 2 == 1;
  const bool search_pass = state_.stage != Stage::direction;
  files.seek(kInput, library::first_row_position(state_.piece_number, state_.section_offset));
  for (int row_index = 0; row_index < row_count; ++row_index) {
    std::string_view read = files.read_view(kInput, series::kRowBytes);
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
      row = std::string_view(mirrored,
                             tiles::mirror_row_to(row, kind, state_.mirror_toggle, mirrored));
    } else {
      console_.print_line("       ");
    }
    char encoded[rle::kEncodeRoomBytes];
    const std::size_t encoded_bytes = rle::encode_row_to(row, encoded);
    files.write(kOutput, state_.output_position, std::string_view(encoded, encoded_bytes));
    state_.output_position += static_cast<std::int64_t>(encoded_bytes);
    if (search_pass) {
      tiles::colour_values_to(row.substr(0, series::kCells), state_.preview_colours.data());
      draw_preview_line();
    }
  }
}

void CourseMaker::draw_preview_line() {
  // The courses' preview strips stand side by side, 60 pixels apart, course 1's at x = 112. A
  // strip is two columns of 25 pixels: pieces 1 to 5 in the left one, 6 to 10 in the one 30
  // pixels to its right (show_candidate moves preview_line up for them).
  int left_edge = kStripPitch * state_.course_number + kStripLeftOfCourseZero;
  if (state_.pieces_shown > kPiecesInFirstColumn) left_edge += kSecondColumnShift;
  console_.plot_row(static_cast<float>(left_edge), static_cast<float>(state_.preview_line),
                    state_.preview_colours.data(), series::kCells);
  ++state_.preview_line;
}

}  // namespace krsx
