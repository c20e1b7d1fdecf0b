#include "console/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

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

// The character table is filled as characters are asked for; every pair, asked in any order,
// must read as the system's CP932 conversion of that pair alone reads.
TEST(Sjis, EveryTwoByteCharacterAsTheSystemConversionReadsIt) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  auto system_reading = [&](int lead, int trail) -> std::optional<std::string> {
    if (!is_sjis_lead(static_cast<std::uint8_t>(lead)) || trail < 0x40 || trail > 0xFC ||
        trail == 0x7F) {
      return std::nullopt;
    }
    if (lead == 0x81 && trail == 0x60) return "\xE3\x80\x9C";
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char out[16];
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 2, out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, sizeof out - out_left);
  };
  for (int lead = 255; lead >= 0; --lead) {  // from the top, so no order of filling is assumed
    for (int trail = 0; trail < 256; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(sjis_char_to_utf8(std::string_view(pair, 2)), system_reading(lead, trail))
          << std::hex << lead << " " << trail;
    }
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace krsx
