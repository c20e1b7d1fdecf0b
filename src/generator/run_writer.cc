/*
 * Builds encoded bytes from two kinds of run: count and byte for a repeat, or zero, length and
 * bytes for a literal. Literals wait in their own buffer, which is flushed before anything else is
 * appended, so output keeps call order.
 */
#include "generator/run_writer.h"

#include <algorithm>

namespace krsx::generator {

void RunWriter::repeat(int count, std::uint8_t byte) {
  flush();
  out_ += static_cast<char>(count);
  out_ += static_cast<char>(byte);
}

void RunWriter::literal(std::uint8_t byte) {
  literal_ += static_cast<char>(byte);
  if (literal_.size() == kMaxLiteral) flush();
}

void RunWriter::raw(std::string_view bytes) {
  flush();
  out_ += bytes;
}

void RunWriter::flush() {
  if (literal_.empty()) return;
  out_ += '\0';
  out_ += static_cast<char>(literal_.size());
  out_ += literal_;
  literal_.clear();
}

std::string RunWriter::take() {
  flush();
  std::string out;
  out.swap(out_);
  return out;
}

void write_cells(RunWriter& writer, std::string_view row, bool first_literal) {
  std::size_t cells = std::min<std::size_t>(row.size(), 25);
  std::size_t at = 0;
  // For "AAB" this gives three literals, A, A, B; without it, a repeat of two and one literal.
  if (first_literal && cells > 0) writer.literal(static_cast<std::uint8_t>(row[at++]));
  while (at < cells) {
    std::size_t end = at + 1;
    while (end < cells && row[end] == row[at]) ++end;
    if (end - at == 1) {
      writer.literal(static_cast<std::uint8_t>(row[at]));
    } else {
      writer.repeat(static_cast<int>(end - at), static_cast<std::uint8_t>(row[at]));
    }
    at = end;
  }
}

}  // namespace krsx::generator
