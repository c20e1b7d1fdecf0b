/*
 * Checks that encoding, measuring and decoding agree on the same characters, from one byte to
 * four.
 */
#include "console/utf8_split.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

TEST(Utf8, CodePointsAndTheirBytes) {
  struct Case {
    char32_t code_point;
    const char* bytes;
  };
  // 0x7FF and 0x800 sit on either side of the step from two bytes to three, where a wrong limit
  // would show.
  const Case cases[] = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x301C, "\xE3\x80\x9C"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_of(c.code_point), c.bytes) << static_cast<unsigned>(c.code_point);
    EXPECT_EQ(utf8_sequence_length(c.bytes), std::string_view(c.bytes).size());
    EXPECT_EQ(utf8_code_point(c.bytes), c.code_point) << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace krsx
