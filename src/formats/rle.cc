#include "formats/rle.h"

#include <algorithm>

#include "formats/series.h"

namespace krsx::rle {

namespace {

constexpr std::string_view kRowEnd{"\0\2\r\n", 4};

// Writes the singles collected so far: one alone as the repeat run 1, b; more as a literal run.
void flush_singles(std::string& out, std::string& singles) {
  if (singles.size() == 1) {
    out += '\1';
    out += singles;
  } else if (singles.size() > 1) {
    out += '\0';
    out += static_cast<char>(singles.size());
    out += singles;
  }
  singles.clear();
}

}  // namespace

std::string encode_row(std::string_view row) {
  std::string_view cells = row.substr(0, std::min<std::size_t>(row.size(), series::kCells));
  std::string out;
  std::string singles;
  std::size_t at = 0;
  while (at < cells.size()) {
    std::size_t end = at + 1;
    while (end < cells.size() && cells[end] == cells[at]) ++end;
    std::size_t length = end - at;
    if (length == 1) {
      singles += cells[at];
    } else {
      flush_singles(out, singles);
      out += static_cast<char>(length);
      out += cells[at];
    }
    at = end;
  }
  flush_singles(out, singles);
  out += kRowEnd;
  return out;
}

GridDecoder::Status GridDecoder::feed(std::uint8_t byte) {
  if (due_ == 0 && !literal_) {
    if (byte == 0) {
      literal_ = true;
      return Status::need_more;
    }
    // Counted on the count byte, so a run that jumps over the row end is caught before its byte.
    if (columns_ + byte > series::kRowBytes) return Status::overshoot;
    columns_ += byte;
    repeat_ = byte;
    due_ = 1;
    return Status::need_more;
  }
  if (due_ == 0) {
    // A literal length of 0 keeps the flag, so the next byte is read as a length again.
    due_ = byte;
    return Status::need_more;
  }
  if (literal_) {
    ++columns_;
    row_ += static_cast<char>(byte);
    if (--due_ == 0) literal_ = false;
  } else {
    row_.append(static_cast<std::size_t>(repeat_), static_cast<char>(byte));
    --due_;
  }
  return columns_ == series::kRowBytes ? Status::row_complete : Status::need_more;
}

std::string GridDecoder::take_row() {
  std::string row = std::move(row_);
  row_.clear();
  columns_ = 0;
  return row;
}

}  // namespace krsx::rle
