/*
 * Copies from a .hex font the lines whose code point is in a set built beforehand. The set comes
 * from running the one-byte and two-byte sequences through sjis_char_to_utf8, the converter the
 * renderer also uses, so the subset follows the screen's own idea of a character.
 */
#include "render/font_subset.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "console/sjis.h"
#include "console/utf8_split.h"

namespace krsx {
namespace {

std::unordered_set<char32_t> shift_jis_code_points() {
  std::unordered_set<char32_t> code_points;
  auto add = [&](std::string_view bytes) {
    if (auto utf8 = sjis_char_to_utf8(bytes)) code_points.insert(utf8_code_point(*utf8));
  };
  for (int first = 0; first < 0x100; ++first) {
    const char one = static_cast<char>(first);
    add(std::string_view(&one, 1));
    // Second bytes are tried after a lead byte alone; sequences that do not convert add nothing,
    // and duplicates merge in the set.
    if (!is_sjis_lead(static_cast<std::uint8_t>(first))) continue;
    for (int second = 0; second < 0x100; ++second) {
      const char pair[2] = {one, static_cast<char>(second)};
      add(std::string_view(pair, 2));
    }
  }
  return code_points;
}

std::optional<char32_t> line_code_point(std::string_view line) {
  const std::size_t colon = line.find(':');
  // One to six digits may precede the colon, so value stays within 24 bits and cannot overflow.
  if (colon == 0 || colon == std::string_view::npos || colon > 6) return std::nullopt;
  char32_t value = 0;
  for (char c : line.substr(0, colon)) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

}  // namespace

std::string shift_jis_glyphs(std::istream& hex) {
  const std::unordered_set<char32_t> wanted = shift_jis_code_points();
  std::string out;
  for (std::string line; std::getline(hex, line);) {
    auto code_point = line_code_point(line);
    // getline took the line feed off, so it is put back, even on a last line that had none.
    if (code_point && wanted.count(*code_point)) out += line + "\n";
  }
  return out;
}

}  // namespace krsx
