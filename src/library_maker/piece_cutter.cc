// Cutting a grid section into a library: the ten pieces' header lines, the section header and
// the 510 decoded rows, with the lane codes of the pieces' first and last rows written into the
// header lines of a map library. Reads file 1 from section_position_ (grid_window_,
// grid_read_position_), writes file 2 by write_output and at piece_line_position_; a damaged grid
// ends the run by fail().
#include <string>

#include "console/program_end.h"
#include "formats/library.h"
#include "formats/series.h"
#include "library_maker/library_maker.h"

namespace krsx {

namespace {

constexpr int kPieceRows = 50;
constexpr int kLastTestedRow = 500;  // rows 500 and 510 end no piece boundary that is tested

bool is_piece_last_row(int row) { return row < kLastTestedRow && row % kPieceRows == 0; }
bool is_piece_first_row(int row) {
  return row > kPieceRows && row < kLastTestedRow && row % kPieceRows == 1;
}

}  // namespace

void LibraryMaker::cut_grid() {
  row_counter_ = 0;
  piece_number_ = 0;
  begin_piece();
  copy_section_header();
  decoder_ = rle::GridDecoder();
  mark_string_.clear();
  code_request_ = CodeRequest::none;
  while (row_counter_ < series::kGridRows) {
    ++row_counter_;
    if (is_piece_last_row(row_counter_)) code_request_ = CodeRequest::exit;
    if (is_piece_first_row(row_counter_)) {
      code_request_ = CodeRequest::entry;
      mark_string_.clear();
      ++piece_number_;
      begin_piece();
    }
    decode_row();
    write_output(row_buffer_);
    if (code_request_ != CodeRequest::none) write_lane_code();
    code_request_ = CodeRequest::none;
    mark_string_.clear();
  }
  grid_end_position_ = grid_read_position_;
}

// The section header, name included, goes between the start piece's line and its rows.
void LibraryMaker::copy_section_header() {
  grid_read_position_ = section_position_;
  grid_window_.clear();
  grid_window_next_ = 0;
  std::string section_header;
  for (int i = 0; i < series::kSectionHeaderBytes; ++i) {
    section_header += static_cast<char>(next_grid_byte());
  }
  write_output(section_header);
}

void LibraryMaker::begin_piece() {
  piece_line_position_ = write_position_;
  write_output(library::header_line(section_name_, piece_number_, write_position_));
}

// The decoder takes what is left of the window at once, up to the end of the row.
void LibraryMaker::decode_row() {
  for (;;) {
    if (grid_window_next_ == grid_window_.size()) read_grid_window();
    if (decoder_.partial_row().size() == series::kRowBytes) decoder_.next_row();
    std::string_view rest = std::string_view(grid_window_).substr(grid_window_next_);
    auto [status, used] = decoder_.feed(rest);
    grid_window_next_ += used;
    grid_read_position_ += static_cast<std::int64_t>(used);
    if (status == rle::GridDecoder::Status::overshoot) {
      grid_damaged("a repeat run passes column " + std::to_string(series::kRowBytes));
    }
    if (status == rle::GridDecoder::Status::row_complete) break;
  }
  row_buffer_ = decoder_.row();
  if (code_request_ == CodeRequest::none) return;
  for (char byte : row_buffer_) {
    mark_string_ += library::is_obstacle(static_cast<std::uint8_t>(byte)) ? '1' : '0';
  }
}

// The entry code goes into the line written just before the piece's first row, the exit code
// into bytes 4 to 6 of the current piece's line; the write position stays behind the row.
void LibraryMaker::write_lane_code() {
  lane_check();
  if (grid_mode_ != GridMode::map) return;
  std::int64_t at = piece_line_position_ + (code_request_ == CodeRequest::exit ? 3 : 0);
  console_.files().write(kOutput, at, lane_code_);
}

// One byte of the grid; the series file is read a stretch of the read cache at a time.
std::uint8_t LibraryMaker::next_grid_byte() {
  if (grid_window_next_ == grid_window_.size()) read_grid_window();
  ++grid_read_position_;
  return static_cast<std::uint8_t>(grid_window_[grid_window_next_++]);
}

void LibraryMaker::read_grid_window() {
  console_.files().seek(kInput, grid_read_position_);
  grid_window_.assign(console_.files().read_stretch(kInput));
  grid_window_next_ = 0;
  if (grid_window_.empty()) {
    grid_damaged(row_counter_ == 0 ? "the file ends inside the section header"
                                   : "the file ends inside the grid");
  }
}

void LibraryMaker::grid_damaged(const std::string& what) {
  // The writes still buffered would have gone out before the damage was found: a failure of
  // theirs came first and is the one to report.
  console_.files().flush();
  std::string place = row_counter_ == 0 ? "" : ", row " + std::to_string(row_counter_);
  fail(display_input_name() + ": " + section_name_ + place + ": " + what + "; " + output_name_ +
       " was not made");
}

}  // namespace krsx
