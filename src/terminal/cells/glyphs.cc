#include "terminal/cells/glyphs.h"

#include <cstdint>

#include "console/sjis.h"

namespace krsx {
namespace {

bool has_control(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

void append_three_byte_utf8(std::string& out, unsigned code) {
  const char bytes[] = {static_cast<char>(0xE0 | (code >> 12)),
                        static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (code & 0x3F))};
  out.append(bytes, sizeof bytes);
}

void append_one_byte_glyph(std::string& out, std::uint8_t byte, bool one_column) {
  if (byte < 0x20 || byte == 0x7F) {
    // U+2400 to U+241F and U+2421 picture the control codes in one column.
    if (one_column) return append_three_byte_utf8(out, byte == 0x7F ? 0x2421 : 0x2400 + byte);
    out += '^';
    out += byte == 0x7F ? '?' : static_cast<char>('@' + byte);
    return;
  }
  if (byte < 0x7F) {
    out += static_cast<char>(byte);
  } else if (is_halfwidth_katakana(byte)) {
    // U+FF61 to U+FF9F, in the same order as 0xA1 to 0xDF.
    append_three_byte_utf8(out, 0xFF61u + (byte - 0xA1u));
  } else {
    out += '?';
  }
}

std::string two_byte_glyph(std::string_view one_char) {
  auto utf8 = sjis_char_to_utf8(one_char);
  if (!utf8 || utf8->empty() || has_control(*utf8)) return "?";
  return *utf8;
}

}  // namespace

std::string cell_glyph_utf8(std::string_view one_char) {
  if (one_char.size() != 1) return two_byte_glyph(one_char);
  std::string glyph;
  append_one_byte_glyph(glyph, static_cast<std::uint8_t>(one_char[0]), true);
  return glyph;
}

std::string visible_utf8(std::string_view sjis_bytes) {
  std::string out;
  append_visible_utf8(out, sjis_bytes);
  return out;
}

void append_visible_utf8(std::string& out, std::string_view sjis_bytes) {
  for (std::size_t i = 0; i < sjis_bytes.size();) {
    // Printable ASCII, most of what is printed, goes across as it is.
    std::size_t plain = i;
    while (plain < sjis_bytes.size() && sjis_bytes[plain] >= 0x20 && sjis_bytes[plain] < 0x7F)
      ++plain;
    out.append(sjis_bytes.data() + i, plain - i);
    if ((i = plain) == sjis_bytes.size()) break;
    auto byte = static_cast<std::uint8_t>(sjis_bytes[i]);
    if (is_sjis_lead(byte) && i + 1 < sjis_bytes.size()) {
      out += two_byte_glyph(sjis_bytes.substr(i, 2));
      i += 2;
    } else {
      append_one_byte_glyph(out, byte, false);
      ++i;
    }
  }
}

}  // namespace krsx
