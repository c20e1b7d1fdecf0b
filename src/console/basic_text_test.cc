/*
 * Pins down the number and text conversions with small tables of inputs and expected results,
 * mostly at the edges: halves, signs, empty texts, cuts past the end. The whole-number test works
 * differently: it computes its expected text with snprintf and compares it over a wide range,
 * because number_to_text and number_to_hex build their digits without it. The byte tests use
 * Shift-JIS sequences to show that cutting ignores character borders while blank stripping
 * respects them.
 */
#include "console/basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/program_end.h"

namespace krsx {
namespace {

// 2.5 and 3.5 together rule out rounding halves up or down throughout: one goes down to 2, the
// other up to 4.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    float in;
    std::int64_t out;
  };
  for (auto [in, out] :
       {Case{2.5f, 2}, Case{3.5f, 4}, Case{12.5f, 12}, Case{-0.5f, 0}, Case{-1.5f, -2},
        Case{0.49f, 0}, Case{7.5f, 8}, Case{108.4f, 108}, Case{109.5f, 110}})
    EXPECT_EQ(round_half_even(in), out) << in;
}

TEST(NumberToText, NonNegativeNumbersGetOneLeadingBlank) {
  struct Case {
    float in;
    const char* out;
  };
  for (auto [in, out] :
       {Case{5, " 5"}, Case{-3, "-3"}, Case{80, " 80"}, Case{0, " 0"}, Case{7.5f, " 7.5"},
        Case{0.5f, " .5"}, Case{-0.25f, "-.25"}, Case{14072, " 14072"}})
    EXPECT_EQ(number_to_text(in), out) << in;
}

// Whole numbers are printed without a format call; they must read as the format's own "%.0f"
// and "%llX" do, up to the largest whole number printed without an exponent.
TEST(NumberToText, WholeNumbersReadAsTheFormatWritesThem) {
  // Takes any value type, since "%.0f" needs a double and "%llX" an unsigned long long; the
  // callers cast to match.
  auto formatted = [](const char* format, auto value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer);
  };
  // Values at the limits: -0.0 must print without a minus, 9999999 is the last whole number below
  // 1e7, and those around 65536 and -32768 try the 16-bit cut of negatives.
  std::vector<float> values = {0.0f,        -0.0f,    9999999.0f, -9999999.0f, 1e7f,
                               16777216.0f, 65535.0f, 65536.0f,   -65536.0f,   -32768.0f};
  // Runs past 65536 on both sides, so negatives that wrap once more are covered: -65537 shows as
  // "FFFF", like -1.
  for (int n = -70000; n <= 70000; ++n) values.push_back(static_cast<float>(n));
  // The neighbours of each power of ten are where the count of digits changes, as from 999 to
  // 1000.
  for (float power = 10; power < 1e7f; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, -power});
  }
  for (float value : values) {
    float magnitude = std::fabs(value);
    std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
    // From 1e7 on the text has an exponent and "%.0f" would not match, so those values are checked
    // in hexadecimal only.
    if (magnitude < 1e7f) {
      EXPECT_EQ(number_to_text(value), sign + formatted("%.0f", static_cast<double>(magnitude)))
          << value;
    }
    std::int64_t whole = round_half_even(value);
    if (whole < 0) whole &= 0xFFFF;
    EXPECT_EQ(number_to_hex(value), formatted("%llX", static_cast<unsigned long long>(whole)))
        << value;
  }
}

TEST(NumberToHex, UpperCaseWithoutLeadingZeros) {
  struct Case {
    float in;
    const char* out;
  };
  for (auto [in, out] :
       {Case{9, "9"}, Case{10, "A"}, Case{0, "0"}, Case{255, "FF"}, Case{-1, "FFFF"}})
    EXPECT_EQ(number_to_hex(in), out) << in;
}

TEST(TextToNumber, ReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* in;
    float out;
  };
  for (auto [in, out] : {Case{"", 0}, Case{"abc", 0}, Case{"  42", 42}, Case{"5abc", 5},
                         Case{"-3.5x", -3.5f}, Case{"57", 57}, Case{".5", 0.5f}, Case{"1E2", 100}})
    EXPECT_EQ(text_to_number(in), out) << in;
}

TEST(ParseDecimal, TheWholeTextMustBeANumber) {
  EXPECT_EQ(parse_decimal(" 8 "), 8.0f);
  EXPECT_EQ(parse_decimal("7.5"), 7.5f);
  EXPECT_EQ(parse_decimal("-2"), -2.0f);
  // "." and "-" have no digit at all; "1 2" and "8x" begin with a number but do not end with it.
  for (const char* bad : {"", " ", "abc", "8x", "1 2", ".", "-"})
    EXPECT_FALSE(parse_decimal(bad)) << bad;
}

TEST(StripLeadingBlanks, RemovesOneByteAndFullWidthBlanks) {
  // The literal is split because "a" and "b" are hexadecimal digits and would otherwise be read as
  // part of the \x40 escape.
  EXPECT_EQ(strip_leading_blanks(" \x81\x40"
                                 "ab "),
            "ab ");
  EXPECT_EQ(strip_leading_blanks("\x81\x40\x81\x40 x"), "x");
  EXPECT_EQ(strip_leading_blanks("x "), "x ");
  // A two-byte character whose second byte is 0x40 is no blank.
  EXPECT_EQ(strip_leading_blanks("\x82\x40"), "\x82\x40");
}

// The last check cuts two two-byte characters after the third byte, which leaves half of the
// second one: counts are bytes, not characters.
TEST(BytewiseParts, CountBytesAndClip) {
  EXPECT_EQ(left_part("abcdef", 2), "ab");
  EXPECT_EQ(left_part("ab", 5), "ab");
  EXPECT_EQ(right_part("0005", 2), "05");
  EXPECT_EQ(right_part("5", 2), "5");
  EXPECT_EQ(mid_part("abcdef", 2, 3), "bcd");
  EXPECT_EQ(mid_part("abc", 3, 8), "c");
  EXPECT_EQ(mid_part("abc", 4, 1), "");
  EXPECT_EQ(mid_part("abcdef", 5), "ef");
  EXPECT_EQ(left_part("\x83\x52\x81\x5b", 3), "\x83\x52\x81");
}

TEST(TwoDigits, KeepsTheLastTwoDigitsWithALeadingZero) {
  EXPECT_EQ(two_digits(5), "05");
  EXPECT_EQ(two_digits(80), "80");
  EXPECT_EQ(two_digits(1), "01");
  EXPECT_EQ(two_digits(123), "23");
}

TEST(CodeOfFirst, AnEmptyTextEndsTheRun) {
  EXPECT_EQ(code_of_first("A"), 65);
  // A byte above 0x7F must come out positive, even where char is signed.
  EXPECT_EQ(code_of_first("\xff"), 255);
  // The failure arrives as a ProgramEnd exception, so a test can catch it.
  EXPECT_THROW(code_of_first(""), ProgramEnd);
}

}  // namespace
}  // namespace krsx
