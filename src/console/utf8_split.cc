/*
 * Measures, decodes and encodes single UTF-8 characters: the first byte announces a length, the
 * bytes after it are checked against that, and decoding then trusts the result. Decoding checks
 * nothing itself, so a piece must first be measured and cut to its length; encoding takes the code
 * point as it comes.
 */
#include "console/utf8_split.h"

namespace krsx {

std::size_t utf8_announced_length(unsigned char first) {
  if (first < 0x80) return 1;
  // 0xC0 and 0xC1 are left out: they could only begin overlong forms of code points below 0x80.
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  auto first = static_cast<unsigned char>(bytes[0]);
  std::size_t length = utf8_announced_length(first);
  if (length == 0 || bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 0;
  }
  if (length >= 3) {
    auto second = static_cast<unsigned char>(bytes[1]);
    // Overlong three- and four-byte forms, surrogates, and code points past U+10FFFF.
    if (first == 0xE0 && second < 0xA0) return 0;
    // 0xED 0xA0 0x80 would decode to U+D800, the first surrogate.
    if (first == 0xED && second >= 0xA0) return 0;
    if (first == 0xF0 && second < 0x90) return 0;
    // 0xF4 0x90 0x80 0x80 would be U+110000, one past the last code point.
    if (first == 0xF4 && second >= 0x90) return 0;
  }
  return length;
}

char32_t utf8_code_point(std::string_view one_character) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(one_character[i]));
  };
  switch (one_character.size()) {
    case 1: return byte(0);
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    // For E3 80 9C: 0x3 << 12 is 0x3000, the middle byte adds 0 and the last 0x1C, giving U+301C.
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

std::string utf8_of(char32_t code_point) {
  std::string out;
  auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | code_point >> 6);
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | code_point >> 12);
    put(0x80 | (code_point >> 6 & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | code_point >> 18);
    put(0x80 | (code_point >> 12 & 0x3F));
    put(0x80 | (code_point >> 6 & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace krsx
