// LibraryMaker: the library maker KRSXLIB. It asks for a series digit n, reads the series file
// KRSX.LBn (file 1), writes the header file KRSXLIB.HED and, for every course the user confirms,
// the library file KRSXLIB.Mnn (file 2): the course's map grid and direction grid, each cut into
// ten pieces whose header lines carry the lane codes of the pieces' first and last rows.
//
// The series file is read window by window and never held whole; sections are found by their
// names alone. A library file is marked unfinished while it is written, so that any abnormal end
// removes it; a damaged grid ends the run at once with a message naming the file, the section and
// the row; a course whose map or direction section is missing loses its library file and is
// reported as not converted. The dialogue ends by end_program(), failures by fail().
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "formats/rle.h"

namespace krsx {

class LibraryMaker {
 public:
  explicit LibraryMaker(Console& console);
  void run();

 private:
  enum class GridMode { map, direction };
  enum class CodeRequest { none, entry, exit };

  // Main routine.
  void show_start();
  bool ask_series();          // false: start over
  bool open_series();         // false: the file was missing or empty
  void name_libraries();
  void write_header_file();
  void offer_course();
  void convert_course();
  void report_not_converted();
  [[noreturn]] void finish();

  // Section scanner.
  void copy_section();
  // True when the section was found and converted.
  bool convert_grid_section();
  void show_progress_line();
  void copy_grid_trailer();

  // Piece cutter.
  void cut_grid();
  void copy_section_header();
  void begin_piece();
  void decode_row();
  void write_lane_code();
  std::uint8_t next_grid_byte();
  void read_grid_window();
  [[noreturn]] void grid_damaged(const std::string& what);

  // Lane check.
  void lane_check();
  void map_error_dialogue();

  void write_output(std::string_view bytes);
  std::string display_input_name() const;

  Console& console_;

  std::string series_answer_;
  int series_digit_ = 0;
  std::string input_name_;
  std::string output_name_;
  std::array<std::string, 8> library_names_;
  int course_ = 0;
  std::string course_answer_;
  std::int64_t input_length_ = 0;
  std::int64_t write_position_ = 1;
  std::int64_t rewind_position_ = 1;
  std::string section_name_;
  GridMode grid_mode_ = GridMode::map;
  int progress_toggle_ = 0;

  // Where the section just found begins in file 1, and where its grid ends (1-based).
  std::int64_t section_position_ = 0;
  std::int64_t grid_end_position_ = 0;
  bool map_found_ = false;
  bool direction_found_ = false;

  // Piece cutter state.
  int row_counter_ = 0;
  int piece_number_ = 0;
  CodeRequest code_request_ = CodeRequest::none;
  std::int64_t piece_line_position_ = 0;
  std::string_view row_buffer_;  // the decoder's completed row
  rle::GridDecoder decoder_;
  std::string grid_window_;
  std::size_t grid_window_next_ = 0;
  std::int64_t grid_read_position_ = 0;

  // Lane check state.
  std::string mark_string_;
  std::string lane_code_;
};

}  // namespace krsx
