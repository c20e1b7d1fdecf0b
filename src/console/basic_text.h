// Numbers and text as the programs compute them. Every value of the programs' own arithmetic is a
// single-precision float; a conversion to an integer rounds to the nearest integer, a half going
// to the even neighbour. Texts are Shift-JIS bytes, cut and measured in bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krsx {

// 2.5 -> 2, 3.5 -> 4, 12.5 -> 12, -0.5 -> 0.
std::int64_t round_half_even(float value);

// " 5", "-3", " 80", " 7.5", " .5": one leading blank for a non-negative number.
std::string number_to_text(float value);
// Upper-case hexadecimal digits without leading zeros of the rounded value: 10 -> "A", 0 -> "0".
std::string number_to_hex(float value);
// The leading decimal number of a text, leading blanks ignored; 0 when there is none.
float text_to_number(std::string_view text);
// The whole text read as a decimal number (blanks around it allowed); nullopt when it is not one.
std::optional<float> parse_decimal(std::string_view text);
// Removes leading one-byte blanks and two-byte full-width blanks (0x81 0x40).
std::string strip_leading_blanks(std::string_view text);

// Byte-wise parts; counts past the ends are clipped. mid takes a 1-based start.
std::string left_part(std::string_view text, std::int64_t count);
std::string right_part(std::string_view text, std::int64_t count);
std::string mid_part(std::string_view text, std::int64_t start, std::int64_t count);
std::string mid_part(std::string_view text, std::int64_t start);

// The code of the first byte; an empty text ends the run with a failure.
int code_of_first(std::string_view text);

// The last two digits of a number with a leading zero: 5 -> "05", 80 -> "80".
std::string two_digits(float value);

}  // namespace krsx
