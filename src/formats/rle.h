// The run-length encoding of grids. A repeat run is a count byte 1..255 and one byte; a literal
// run is 0, a length L and L bytes. Rows are cut from the decoded stream every 27 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krsx::rle {

// Encodes the 25 cells of a row (further bytes are ignored) and appends the row end 0, 2, 13, 10.
// Runs of two or more are repeat runs; a lone single is the repeat run 1, b; two or more singles
// in a row form one literal run. 6 to 42 bytes.
std::string encode_row(std::string_view row);

// Decodes a grid one byte at a time, carrying run state from row to row, so that a literal run
// may continue into the next row. A repeat run whose count brings the row to exactly 27 bytes
// completes the row with its copies. A repeat run that would pass column 27 is an error at once.
class GridDecoder {
 public:
  enum class Status { need_more, row_complete, overshoot };

  // Feeds one encoded byte. After row_complete, take the row with take_row() before feeding on.
  // overshoot refuses the count byte and leaves the decoder as it was; the grid is unusable.
  Status feed(std::uint8_t byte);
  // The completed row (27 bytes); clears the buffer for the next row.
  std::string take_row();
  // Bytes decoded so far for the current row.
  const std::string& partial_row() const { return row_; }
  // True when the decoder is between runs (no run is open).
  bool between_runs() const { return due_ == 0 && !literal_; }

 private:
  std::string row_;
  int columns_ = 0;
  int due_ = 0;
  bool literal_ = false;
  int repeat_ = 0;
};

}  // namespace krsx::rle
