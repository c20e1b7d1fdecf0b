// The run-length encoding of grids. A repeat run is a count byte 1..255 and one byte; a literal
// run is 0, a length L and L bytes. Rows are cut from the decoded stream every 27 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/series.h"

namespace krsx::rle {

// Encodes the 25 cells of a row (further bytes are ignored) and appends the row end 0, 2, 13, 10.
// Runs of two or more are repeat runs; a lone single is the repeat run 1, b; two or more singles
// in a row form one literal run. 6 to 42 bytes.
std::string encode_row(std::string_view row);
// The same encoding written to out, which has room for kEncodeRoomBytes; returns its size (at
// most kMaxEncodedRowBytes). The bytes of out behind that size are scratch, written over.
inline constexpr std::size_t kMaxEncodedRowBytes = 42;
inline constexpr std::size_t kEncodeRoomBytes = 64;
std::size_t encode_row_to(std::string_view row, char* out);

// The same with the instructions named, for tests and benchmarks to compare the two: words (SSE2
// or plain integers) run everywhere, shuffles (SSSE3) where encoder_shuffles_available() and are
// words elsewhere. Both give the same bytes; encode_row_to takes shuffles where it can.
enum class EncodeInstructions { words, shuffles };
bool encoder_shuffles_available();
std::size_t encode_row_with(EncodeInstructions instructions, std::string_view row, char* out);

// Decodes a grid one byte at a time, carrying run state from row to row, so that a literal run
// may continue into the next row. A repeat run whose count brings the row to exactly 27 bytes
// completes the row with its copies. A repeat run that would pass column 27 is an error at once.
// Feeding a span of bytes gives exactly what feeding them one by one gives, and stops where the
// byte-wise feeding would first report something other than need_more.
class GridDecoder {
 public:
  enum class Status { need_more, row_complete, overshoot };
  struct SpanResult {
    Status status;
    std::size_t used;  // bytes taken; an overshooting count byte is not taken
  };

  // Feeds one encoded byte. After row_complete, take the row with take_row() (or read row() and
  // call next_row()) before feeding on; a completed row not taken is dropped by the next feed.
  // overshoot refuses the count byte and leaves the decoder as it was; the grid is unusable.
  Status feed(std::uint8_t byte) {
    if (filled_ == kRowBytes) next_row();
    return step(byte);
  }
  // Feeds bytes up to the first row_complete or overshoot, or all of them (need_more).
  SpanResult feed(std::string_view bytes);
  // The completed row (27 bytes); clears the buffer for the next row.
  std::string take_row();
  // The completed row without a copy; valid until the next feed or next_row().
  std::string_view row() const { return partial_row(); }
  // Clears the buffer for the next row, as take_row() does.
  void next_row() {
    filled_ = 0;
    columns_ = 0;
  }
  // Bytes decoded so far for the current row.
  std::string_view partial_row() const { return {row_.data(), filled_}; }
  // True when the decoder is between runs (no run is open).
  bool between_runs() const { return due_ == 0 && !literal_; }

 private:
  static constexpr int kRowBytes = series::kRowBytes;
  // Room behind the row, so that a run is stored with one fixed-size write of kSlack bytes.
  static constexpr int kSlack = 32;

  // One byte by the rules as they read, for the byte feed and the span feed's odd bytes.
  Status step(std::uint8_t byte);
  // A whole row from a row's start, when its runs are plain ones that lie in the input: returns
  // the bytes that complete it, or 0 to leave the row to the run-at-a-time loop.
  std::size_t decode_whole_row(const unsigned char* at, std::size_t available);
  // The span feed from where the row cannot be decoded whole: run by run, odd bytes one by one.
  SpanResult feed_runs(std::string_view bytes);

  std::array<char, kRowBytes + kSlack> row_{};
  std::size_t filled_ = 0;  // bytes in row_; behind columns_ while a repeat's byte is due
  int columns_ = 0;         // columns claimed, a repeat's count included as soon as it is read
  int due_ = 0;
  bool literal_ = false;
  int repeat_ = 0;
};

}  // namespace krsx::rle
