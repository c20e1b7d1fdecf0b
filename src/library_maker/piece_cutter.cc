// Cutting a grid section into a library: the ten pieces' header lines, the section header and
// the 510 decoded rows, with the lane codes of the pieces' first and last rows written into the
// header lines of a map library. Reads file 1 from state_.section_position (state_.grid_window,
// state_.grid_read_position), writes file 2 by write_output and write_output_at (the lane codes at
// state_.piece_line_position); a damaged grid ends the run by fail().
#include <string>

#include "console/program_end.h"
#include "formats/library.h"
#include "formats/series.h"
#include "library_maker/library_maker.h"

namespace krsx {

namespace {

using library::kPieceRows;
// The last boundary between two pieces is before the last piece's first row: row 500 and the
// grid's last row end no piece boundary.
constexpr int kLastTestedRow = library::first_course_row(library::kLastPiece);

bool is_piece_last_row(int row) { return row < kLastTestedRow && row % kPieceRows == 0; }
bool is_piece_first_row(int row) {
  return row > kPieceRows && row <= kLastTestedRow && row % kPieceRows == 1;
}

}  // namespace

void LibraryMaker::cut_grid() {
  state_.row_counter = 0;
  state_.piece_number = 0;
  begin_piece();
  copy_section_header();
  state_.decoder = rle::GridDecoder();
  state_.mark_string.clear();
  state_.code_request = CodeRequest::none;
  while (state_.row_counter < series::kGridRows) {
    ++state_.row_counter;
    if (is_piece_last_row(state_.row_counter)) state_.code_request = CodeRequest::exit;
    if (is_piece_first_row(state_.row_counter)) {
      state_.code_request = CodeRequest::entry;
      state_.mark_string.clear();
      ++state_.piece_number;
      begin_piece();
    }
    decode_row();
    write_row(state_.row_buffer);
    if (state_.code_request != CodeRequest::none) write_lane_code();
    state_.code_request = CodeRequest::none;
    state_.mark_string.clear();
  }
  state_.grid_end_position = state_.grid_read_position;
}

// The section header, name included, goes between the start piece's line and its rows.
void LibraryMaker::copy_section_header() {
  state_.grid_read_position = state_.section_position;
  forget_grid_window();
  std::string section_header;
  for (int i = 0; i < series::kSectionHeaderBytes; ++i) {
    section_header += static_cast<char>(next_grid_byte());
  }
  write_output(section_header);
}

void LibraryMaker::begin_piece() {
  state_.piece_line_position = state_.write_position;
  write_output(
      library::header_line(state_.section_name, state_.piece_number, state_.write_position));
}

// The decoder takes what is left of the window at once, up to the end of the row.
void LibraryMaker::decode_row() {
  for (;;) {
    if (state_.grid_window_next == state_.grid_window.size()) read_grid_window();
    if (state_.decoder.partial_row().size() == series::kRowBytes) state_.decoder.next_row();
    std::string_view rest = std::string_view(state_.grid_window).substr(state_.grid_window_next);
    auto [status, used] = state_.decoder.feed(rest);
    state_.grid_window_next += used;
    state_.grid_read_position += static_cast<std::int64_t>(used);
    if (status == rle::GridDecoder::Status::overshoot) {
      grid_damaged("a repeat run passes column " + std::to_string(series::kRowBytes));
    }
    if (status == rle::GridDecoder::Status::row_complete) break;
  }
  state_.row_buffer = state_.decoder.row();
  if (state_.code_request == CodeRequest::none) return;
  for (char byte : state_.row_buffer) {
    state_.mark_string += library::is_obstacle(static_cast<std::uint8_t>(byte)) ? '1' : '0';
  }
}

// The entry code goes into the line written just before the piece's first row, the exit code
// into bytes 4 to 6 of the current piece's line; the write position stays behind the row.
void LibraryMaker::write_lane_code() {
  lane_check();
  if (state_.grid_mode != GridMode::map) return;
  std::int64_t at = state_.piece_line_position + (state_.code_request == CodeRequest::exit ? 3 : 0);
  write_output_at(at, state_.lane_code);
}

// One byte of the grid; the series file is read a stretch of the read cache at a time.
std::uint8_t LibraryMaker::next_grid_byte() {
  if (state_.grid_window_next == state_.grid_window.size()) read_grid_window();
  ++state_.grid_read_position;
  return static_cast<std::uint8_t>(state_.grid_window[state_.grid_window_next++]);
}

void LibraryMaker::read_grid_window() {
  // The window lies in the file table's read cache, no more than a grid's bytes of it: nothing
  // else is read from file 1 while the grid is decoded. A wait (the map error question) may
  // let the cache go, so the window is copied before it (hold_grid_window).
  constexpr std::size_t kWindowBytes = 32 * 1024;
  console_.files().seek(kInput, state_.grid_read_position);
  state_.grid_window = console_.files().read_stretch(kInput).substr(0, kWindowBytes);
  state_.grid_window_next = 0;
  if (state_.grid_window.empty()) {
    grid_damaged(state_.row_counter == 0 ? "the file ends inside the section header"
                                         : "the file ends inside the grid");
  }
}

void LibraryMaker::forget_grid_window() {
  state_.grid_window = {};
  state_.grid_window_next = 0;
}

void LibraryMaker::hold_grid_window() {
  state_.held_window.assign(state_.grid_window.substr(state_.grid_window_next));
  state_.grid_window = state_.held_window;
  state_.grid_window_next = 0;
}

void LibraryMaker::grid_damaged(const std::string& what) {
  // The writes still buffered would have gone out before the damage was found: a failure of
  // theirs came first and is the one to report.
  send_output();
  console_.files().flush();
  std::string place = state_.row_counter == 0 ? "" : ", row " + std::to_string(state_.row_counter);
  fail(display_input_name() + ": " + state_.section_name + place + ": " + what + "; " +
       state_.output_name + " was not made");
}

}  // namespace krsx
