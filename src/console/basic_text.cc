/*
 * Turns floats into the programs' text and back, and cuts Shift-JIS texts by bytes. Reading goes
 * through number_length, which decides how much of a text is a number, and then to_float, which
 * converts just that stretch; text_to_number and parse_decimal differ only in what they allow
 * after it. Printing goes through number_to_text, whose leading blank two_digits has to strip
 * before it pads. The functions share no state.
 */
#include "console/basic_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/program_end.h"

namespace krsx {
namespace {

// Length of the decimal number at the start of text (sign, digits, point, exponent); 0 if none.
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point count together, so ".5" and "5." are numbers while "." and
  // "-" are not.
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // Looks ahead with j and moves i only when digits follow the exponent letter: "1E2" has length
    // 3, but "5E+" has length 1 and ends before the E.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponent_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > exponent_start) i = j;
  }
  return i;
}

// Expects a stretch that number_length has measured, which keeps out the other forms strtof reads,
// such as hexadecimal or "inf". The copy supplies the closing zero byte a string_view need not
// have, and lets D, an exponent letter strtof does not know, become E.
float to_float(std::string_view number) {
  std::string copy(number);
  for (char& c : copy)
    if (c == 'D' || c == 'd') c = 'E';
  return std::strtof(copy.c_str(), nullptr);
}

std::size_t leading_spaces(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

}  // namespace

std::int64_t round_half_even(float value) {
  // nearbyint rounds in the current mode, which is round-to-nearest-even unless changed.
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value)));
}

std::string number_to_text(float value) {
  // The test against zero is for -0.0, whose sign bit is set but which prints as " 0".
  const char sign_character = std::signbit(value) && value != 0 ? '-' : ' ';
  float magnitude = std::fabs(value);
  char buffer[32];
  // The limit keeps the cast within 32 bits and matches the seven digits of the format below,
  // which would write 1e7 as "1E+07".
  if (magnitude == std::floor(magnitude) && magnitude < 1e7f) {
    // Whole numbers are most of what the programs print: their digits without a format call, in
    // a string short enough to need no allocation.
    buffer[0] = sign_character;
    auto written =
        std::to_chars(buffer + 1, buffer + sizeof buffer, static_cast<std::uint32_t>(magnitude));
    return std::string(buffer, written.ptr);
  }
  std::string sign(1, sign_character);
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(magnitude));
  std::string digits = buffer;
  // The exponent is set aside so that the trimming touches the mantissa alone.
  std::size_t exponent = digits.find('E');
  std::string mantissa = digits.substr(0, exponent);
  std::string tail = exponent == std::string::npos ? "" : digits.substr(exponent);
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  // Drops the zero before the point: -0.25 gives "0.25", then ".25", and with its sign "-.25".
  if (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] == '.') mantissa.erase(0, 1);
  return sign + mantissa + tail;
}

// Only negatives are cut to 16 bits: -1 becomes "FFFF", while 65536 stays "10000". to_chars writes
// lower-case letters, so they are raised afterwards.
std::string number_to_hex(float value) {
  std::int64_t whole = round_half_even(value);
  if (whole < 0) whole &= 0xFFFF;  // the old machine shows negatives as 16-bit two's complement
  char buffer[32];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(whole), 16);
  std::string digits(buffer, written.ptr);
  for (char& digit : digits)
    digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  return digits;
}

// A text without a number gives 0, just as "0" does; a caller that must tell them apart needs
// parse_decimal.
float text_to_number(std::string_view text) {
  text.remove_prefix(leading_spaces(text));
  std::size_t length = number_length(text);
  return length == 0 ? 0.0f : to_float(text.substr(0, length));
}

std::optional<float> parse_decimal(std::string_view text) {
  text.remove_prefix(leading_spaces(text));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t length = number_length(text);
  // The length must be tested for 0 as well, since for an empty text it equals the size. "8x"
  // fails because 1 of its 2 bytes is a number.
  if (length == 0 || length != text.size()) return std::nullopt;
  return to_float(text);
}

std::string strip_leading_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.substr(i, 2) == "\x81\x40") {
      // Both bytes must match and are passed together, so a 0x40 that ends another character is
      // not taken for a blank.
      i += 2;
    } else {
      break;
    }
  }
  return std::string(text.substr(i));
}

std::string left_part(std::string_view text, std::int64_t count) {
  // Checked before the cast, which would turn a negative count into a huge one and return the
  // whole text.
  if (count <= 0) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

std::string right_part(std::string_view text, std::int64_t count) {
  if (count <= 0) return {};
  // Without the limit, the subtraction below would wrap around for a count longer than the text.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), text.size());
  return std::string(text.substr(text.size() - n));
}

std::string mid_part(std::string_view text, std::int64_t start, std::int64_t count) {
  // A start past the end gives an empty text here, because substr throws when its position lies
  // beyond the size.
  if (start < 1 || count <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string mid_part(std::string_view text, std::int64_t start) {
  if (start < 1 || static_cast<std::size_t>(start) > text.size()) return {};
  return std::string(text.substr(static_cast<std::size_t>(start - 1)));
}

int code_of_first(std::string_view text) {
  if (text.empty()) fail("the code of an empty text was asked for");
  // char may be signed; going through uint8_t makes byte 0xFF give 255, not -1.
  return static_cast<std::uint8_t>(text[0]);
}

std::string two_digits(float value) {
  // For 5: " 5", "5", "005", then "05". For 123: "00123", then "23", so higher digits are lost.
  return right_part("00" + strip_leading_blanks(number_to_text(value)), 2);
}

}  // namespace krsx
