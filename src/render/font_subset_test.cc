/*
 * Checks shift_jis_glyphs twice: on a small handmade font, where the exact output text is known,
 * and on the installed font, where the subset is parsed again with BitmapFont and compared with
 * the whole. The second test is skipped when no font is installed.
 */
#include "render/font_subset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "render/bitmap_font.h"

namespace krsx {
namespace {

TEST(FontSubset, KeepsTheGlyphsOfShiftJisCharactersOnly) {
  const std::string a = "0041:0000000018242442427E424242420000";
  const std::string katakana_a = "FF71:00000000007E0202141810101020000000";  // half-width ｱ
  // Shift-JIS tables differ on the wave dash, some giving U+FF5E, so this line pins the
  // converter's choice of U+301C.
  const std::string wave_dash = "301C:" + std::string(64, '0');
  const std::string one = "4E00:" + std::string(64, '1');
  const std::string a_macron = "0100:" + std::string(32, 'F');  // no Shift-JIS code
  const std::string smile = "263A:" + std::string(64, 'F');     // none either
  // FF71 stands before 301C here, so the expected text also shows that input order is kept, not
  // code point order.
  std::istringstream hex("# a comment\n" + a + "\n" + a_macron + "\n" + katakana_a + "\n" + smile +
                         "\n" + wave_dash + "\n" + one + "\n");
  EXPECT_EQ(shift_jis_glyphs(hex), a + "\n" + katakana_a + "\n" + wave_dash + "\n" + one + "\n");
}

// Every character the installed font draws for the screen is still drawn from the subset.
TEST(FontSubset, TheInstalledFontKeepsEveryGlyphTheScreenShows) {
  const BitmapFont& whole = BitmapFont::standard();
  if (whole.size() == 0) GTEST_SKIP() << "no installed font";
  std::ifstream in(BitmapFont::standard_path());
  std::istringstream subset_text(shift_jis_glyphs(in));
  BitmapFont subset = BitmapFont::from_hex(subset_text);
  EXPECT_LT(subset.size(), whole.size() / 4);
  for (char32_t code_point : {U'A', U'\uFF71', U'\u301C', U'\u4E00', U'\u9F9C', U'\u2460'}) {
    const Glyph* glyph = whole.find(code_point);
    ASSERT_TRUE(glyph) << static_cast<unsigned>(code_point);
    ASSERT_TRUE(subset.find(code_point)) << static_cast<unsigned>(code_point);
    // Equal rows show that the line was copied whole, not merely that its code point was kept.
    EXPECT_EQ(subset.find(code_point)->rows, glyph->rows);
  }
  EXPECT_FALSE(subset.find(U'\u263A'));
}

}  // namespace
}  // namespace krsx
