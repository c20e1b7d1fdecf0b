/*
 * Feeds .hex text through string streams to BitmapFont::from_hex and checks which lines became
 * glyphs, how wide they are and which bits their rows hold. Two further tests go by path instead:
 * a missing file must give an empty font, and the installed standard font must have certain
 * widths. That last test is skipped where the font is not installed, so a pass there may mean that
 * nothing was checked.
 */
#include "render/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace krsx {
namespace {

TEST(BitmapFontTest, ReadsHalfAndFullWidthGlyphsAndSkipsOtherLines) {
  // The 9053 line ends in a carriage return and line feed, and must load like the others.
  std::istringstream hex(
      "# a comment\n"
      "0041:0000000018242442427E424242420000\n"
      "9053:0204410827FE104001FC010471FC1104110411FC1104110411FC280047FF0000\r\n"
      "0042:0000\n"                               // not 16 rows
      "0043:00000000182424424zZ7E424242420000\n"  // not hex
      "garbage\n");
  BitmapFont font = BitmapFont::from_hex(hex);
  EXPECT_EQ(font.size(), 2u);
  const Glyph* a = font.find(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 8);
  // Row 4 is 0x18: pixels 3 and 4 set, leftmost pixel first.
  EXPECT_EQ(a->rows[4], 0x1800);
  EXPECT_TRUE(a->pixel(3, 4));
  EXPECT_FALSE(a->pixel(2, 4));
  const Glyph* road = font.find(U'\u9053');
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->width, 16);
  EXPECT_EQ(road->rows[0], 0x0204);
  // Row 14 is 47FF, whose two lowest bits are the two rightmost pixels, x 14 and 15.
  EXPECT_TRUE(road->pixel(14, 14) && road->pixel(15, 14));
  EXPECT_EQ(font.find(U'B'), nullptr);
  EXPECT_EQ(font.find(U'C'), nullptr);
}

// A font longer than the blocks it is read in, its last line without a line end: every glyph.
TEST(BitmapFontTest, ReadsEveryLineOfALongFontToTheLastWithoutLineEnd) {
  std::string text;
  constexpr unsigned kGlyphs = 5000;  // some 185 kB
  for (unsigned code = 0x100; code < 0x100 + kGlyphs; ++code) {
    char line[64];
    // The code itself, padded to 32 digits, is the bitmap, so neighbouring glyphs differ in their
    // last row.
    std::snprintf(line, sizeof line, "%04X:%032X%s", code, code,
                  code + 1 < 0x100 + kGlyphs ? "\n" : "");
    text += line;
  }
  std::istringstream hex(text);
  BitmapFont font = BitmapFont::from_hex(hex);
  EXPECT_EQ(font.size(), kGlyphs);
  const Glyph* last = font.find(static_cast<char32_t>(0x100 + kGlyphs - 1));
  ASSERT_NE(last, nullptr);
  // The last code is 0x100 + 4999 = 0x1487, so row 15 is 0x87, held in the upper byte as 0x8700.
  EXPECT_EQ(last->rows[15], static_cast<std::uint16_t>((0x100 + kGlyphs - 1) & 0xFF) << 8);
}

TEST(BitmapFontTest, MissingFileGivesAnEmptyFont) {
  EXPECT_EQ(BitmapFont::from_hex_file("/nonexistent/font.hex").size(), 0u);
}

TEST(BitmapFontTest, StandardFontHasTheWidthsTheScreenNeeds) {
  const BitmapFont& font = BitmapFont::standard();
  if (font.size() == 0) GTEST_SKIP() << "unifont_jp.hex is not installed";
  struct Case {
    char32_t code_point;
    int width;
  } cases[] = {{U'A', 8}, {U'\uFF71', 8}, {U'\u9053', 16}, {U'\u3000', 16}, {U'\u2193', 8}};
  for (const auto& c : cases) {
    const Glyph* glyph = font.find(c.code_point);
    ASSERT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(c.code_point);
    EXPECT_EQ(glyph->width, c.width) << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace krsx
