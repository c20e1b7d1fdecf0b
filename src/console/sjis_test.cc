#include "console/sjis.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

TEST(Sjis, ConvertsMessagesToTheirExactBytes) {
  struct Case { const char* utf8; std::string bytes; };
  const Case cases[] = {
      {"ﾗｲﾌﾞﾗﾘｨ", "\xd7\xb2\xcc\xde\xd7\xd8\xa8"},
      {"コース", "\x83\x52\x81\x5b\x83\x58"},
      {"〜", "\x81\x60"},
      {"　", "\x81\x40"},
      {"８", "\x82\x57"},
      {"終了しました", "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd"},
      {"A1 ", "A1 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sjis(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(sjis_to_utf8(c.bytes), c.utf8) << c.utf8;
  }
}

TEST(Sjis, CharactersWithoutShiftJisFormAreRefused) {
  EXPECT_FALSE(utf8_to_sjis("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_TRUE(utf8_to_sjis("ok"));
}

TEST(Sjis, BrokenBytesShowAsReplacementCharacters) {
  EXPECT_EQ(sjis_to_utf8("\x80"), "\xEF\xBF\xBD");
  EXPECT_EQ(sjis_to_utf8("a\x83"), "a\xEF\xBF\xBD");  // a lead byte at the very end
}

TEST(Sjis, DisplayWidthCountsBytesByCharacterKind) {
  EXPECT_EQ(display_width(sjis(" ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)")), 20);
  EXPECT_EQ(display_width(sjis("コース")), 6);
  EXPECT_EQ(display_width(sjis("ｵｲﾙ,ﾀﾞ-ﾄ他 ")), 11);
}

}  // namespace
}  // namespace krsx
