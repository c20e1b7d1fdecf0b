// LibraryMaker: the library maker KRSXLIB. It asks for a series digit n, reads the series file
// KRSX.LBn (file 1), writes the header file KRSXLIB.HED and, for every course the user confirms,
// the library file KRSXLIB.Mnn (file 2): the course's map grid and direction grid, each cut into
// ten pieces whose header lines carry the lane codes of the pieces' first and last rows.
//
// The series file is read once into the file table's read cache (held whole up to its limit) and
// searched there window by window; sections are found by their names alone; a file that does not
// begin as a series does, or ends before its courses, is refused before anything is written. Each
// output is made in memory and handed to the file table where its buffer would have sent the bytes
// on; it is written beside the earlier file of its name and takes that name only when whole, so
// that any other end leaves the earlier file as it was; a damaged grid ends the run at once with a
// message naming the file, the section and the row; a course whose map or direction section is
// missing is reported as not converted, its earlier library file kept. The dialogue ends by
// end_program(), failures by fail().
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "formats/rle.h"
#include "formats/series.h"

namespace krsx {

class LibraryMaker {
 public:
  explicit LibraryMaker(Console& console);
  void run();

 private:
  // The dialogue's file numbers: file 1 is the series file read, file 2 the file being written
  // (KRSXLIB.HED, then each library file).
  static constexpr int kInput = 1;
  static constexpr int kOutput = 2;

  enum class GridMode { map, direction };
  enum class CodeRequest { none, entry, exit };

  // Main routine.
  void show_start();
  bool ask_series();   // false: start over
  bool open_series();  // false: the file was missing or empty
  void check_series_start();
  void check_output_names();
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
  // The next byte is read from file 1 anew.
  void forget_grid_window();
  // The rest of the window is copied, so that it outlives a wait.
  void hold_grid_window();
  [[noreturn]] void grid_damaged(const std::string& what);

  // Lane check.
  void lane_check();
  void map_error_dialogue();

  // File 2's bytes are made in memory (state_.output_bytes) and given to the file table in one
  // piece at the moments its own buffer would have sent them on (send_output): before anything
  // is shown or asked, when they fill its write buffer, and before the file is put in place.
  void write_output(std::string_view bytes);
  // A decoded row: a copy of a known size, made without a call.
  void write_row(std::string_view row) {
    if (row.size() != series::kRowBytes) return write_output(row);
    std::memcpy(output_room(series::kRowBytes), row.data(), series::kRowBytes);
    output_written(series::kRowBytes);
  }
  char* output_room(std::size_t count) {
    const std::size_t end = state_.output_filled + count;
    if (end > state_.output_bytes.size()) return grow_output(end);
    return state_.output_bytes.data() + state_.output_filled;
  }
  char* grow_output(std::size_t end);
  void output_written(std::size_t count) {
    state_.output_filled += count;
    state_.write_position += static_cast<std::int64_t>(count);
    send_output_when_full();
  }
  void send_output_when_full();
  void write_output_at(std::int64_t position, std::string_view bytes);
  void open_output();
  void send_output();
  void put_output_in_place();
  void drop_output();
  std::string display_input_name() const;

  Console& console_;

  // The state that the main routine and its procedures share, with the names of the dialogue's
  // own state, grouped by the procedures that use it most. Positions in files are 1-based.
  struct State {
    // The dialogue (main_routine.cc).
    std::string series_answer;                                // the answer to the series question
    int series_digit = 0;                                     // n of KRSX.LBn, 0 to 9
    std::array<std::string, series::kCourses> library_names;  // "M01" to "M08" for series 0
    int course = 0;             // the course offered or converted, 1 to 8
    std::string course_answer;  // the answer to the course's question

    // Input: the series file, file 1.
    std::string input_name;            // "krsx.LBn"
    std::int64_t input_length = 0;     // its length, read once the file is open
    std::int64_t rewind_position = 1;  // where each course's search starts, after the header

    // Output: KRSXLIB.HED, then each library file, file 2.
    std::string output_name;          // the file being written (marked unfinished meanwhile)
    std::int64_t write_position = 1;  // where write_output puts the next bytes
    std::string output_bytes;         // the bytes made since the last send_output: the first
    std::size_t output_filled = 0;    // output_filled of it (the rest is room)
    std::int64_t sent_position = 1;   // where they go in file 2: all before it has gone

    // Section scanner (section_scanner.cc).
    std::string section_name;            // the section looked for, "krsx.md1" and the like
    GridMode grid_mode = GridMode::map;  // whether that section is a map or a direction grid
    int progress_toggle = 0;             // 0: the map's progress line next; 1: the direction's
    std::int64_t section_position = 0;   // where the section just found begins in file 1
    std::int64_t grid_end_position = 0;  // where its grid ends
    bool map_found = false;              // this course's map section was found and converted
    bool direction_found = false;        // and its direction section

    // Piece cutter (piece_cutter.cc).
    int row_counter = 0;                           // the grid row being decoded, 1 to 510
    int piece_number = 0;                          // the piece it belongs to, 0 to 9
    CodeRequest code_request = CodeRequest::none;  // the lane code this row gives its piece, if any
    std::int64_t piece_line_position = 0;          // where the piece's header line is in file 2
    std::string_view row_buffer;                   // the row just decoded, in the decoder
    rle::GridDecoder decoder;                      // the run-length decoder over the grid
    std::string_view grid_window;                  // the window of file 1 being decoded
    std::string held_window;                       // its copy across a wait
    std::size_t grid_window_next = 0;              // the next byte of it
    std::int64_t grid_read_position = 0;           // where in file 1 that byte is

    // Lane check (lane_check.cc).
    std::string mark_string;  // the row's cells as "0" open and "1" obstacle, for the map error
    std::string lane_code;    // the row's lane code, per lane "0" open and "1" closed
  };
  State state_;
};

}  // namespace krsx
