// Writes runs of the grid encoding one by one, for the encodings that the formats' row encoder
// never makes: literal runs that go on across row ends, and repeat runs that end a row at exactly
// column 27 or pass it. Literal bytes are gathered and written as one literal run when a repeat
// run or raw bytes follow, at flush(), or when the run reaches kMaxLiteral bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krsx::generator {

class RunWriter {
 public:
  // Kept below 107 ("k") so that a literal length can never begin marker text.
  static constexpr std::size_t kMaxLiteral = 100;

  void repeat(int count, std::uint8_t byte);
  void literal(std::uint8_t byte);
  void raw(std::string_view bytes);
  void flush();
  // The bytes written so far, the open literal run included.
  std::string take();

 private:
  std::string out_;
  std::string literal_;
};

// Writes the 25 cells of row: two or more equal neighbours as a repeat run, the others as literal
// bytes. With first_literal the first cell is always a literal byte, so that a literal run left
// open by the row before carries on into this row.
void write_cells(RunWriter& writer, std::string_view row, bool first_literal);

}  // namespace krsx::generator
