// Where the UTF-8 characters of typed input begin and end, and the code point of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace krsx {

// The length of the well-formed UTF-8 character at the start of bytes (1 to 4), or 0 when the
// bytes do not start with one (a stray continuation byte, an overlong or surrogate form, or a
// sequence cut short).
std::size_t utf8_sequence_length(std::string_view bytes);
// The length that a character starting with this byte announces (1 to 4); 0 for a byte that
// cannot start one.
std::size_t utf8_announced_length(unsigned char first);
// The code point of one well-formed UTF-8 character (as utf8_sequence_length finds it).
char32_t utf8_code_point(std::string_view one_character);
// The UTF-8 form of a code point.
std::string utf8_of(char32_t code_point);

}  // namespace krsx
