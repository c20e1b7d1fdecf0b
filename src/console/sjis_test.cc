#include "console/sjis.h"
#include "console/utf8_split.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

namespace krsx {
namespace {

TEST(Sjis, ConvertsMessagesToTheirExactBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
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

// A whole text converts as its characters do one by one, a byte or pair that is none as U+FFFD:
// every single byte, every pair, and a lead byte left at the end.
TEST(Sjis, TextConvertsAsItsCharactersOneByOne) {
  const std::string replacement = "\xEF\xBF\xBD";
  auto one_by_one = [&](std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool pair = is_sjis_lead(static_cast<std::uint8_t>(bytes[i])) && i + 1 < bytes.size();
      out += sjis_char_to_utf8(bytes.substr(i, pair ? 2 : 1)).value_or(replacement);
      if (pair) ++i;
    }
    return out;
  };
  for (int first = 0; first < 256; ++first) {
    const std::string single{static_cast<char>(first)};
    ASSERT_EQ(sjis_to_utf8(single), one_by_one(single)) << first;
    for (int second = 0; second < 256; ++second) {
      const std::string text = std::string("a") + static_cast<char>(first) +
                               static_cast<char>(second) + static_cast<char>(first);
      ASSERT_EQ(sjis_to_utf8(text), one_by_one(text)) << first << " " << second;
    }
  }
}

TEST(Sjis, DisplayWidthCountsBytesByCharacterKind) {
  EXPECT_EQ(display_width(sjis(" ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)")), 20);
  EXPECT_EQ(display_width(sjis("コース")), 6);
  EXPECT_EQ(display_width(sjis("ｵｲﾙ,ﾀﾞ-ﾄ他 ")), 11);
}

// Codes that the C library of the page reads wrongly or not at all, and one-way conversions.
TEST(Sjis, ConvertsTheCodesOtherLibrariesGetWrong) {
  struct Case {
    std::string bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {"\xED\x40", "\xE7\xBA\x8A"},  // NEC-selected IBM extension
      {"\x81\x5F", "\xEF\xBC\xBC"},  // full-width reverse solidus
      {"\x87\x40", "\xE2\x91\xA0"},  // circled digit one
      {"\xFA\x40", "\xE2\x85\xB0"},  // small roman numeral one
  };
  for (const auto& c : cases) EXPECT_EQ(sjis_to_utf8(c.bytes), c.utf8) << c.utf8;
  EXPECT_EQ(utf8_to_sjis("\xE2\x91\xA0"), "\x87\x40");
  EXPECT_EQ(utf8_to_sjis("\xE7\xBA\x8A"), "\xFA\x5C");  // of its two codes, the IBM one
  EXPECT_EQ(utf8_to_sjis("\xC2\xA5"), "\x5C");          // yen sign: one way only
  EXPECT_FALSE(utf8_to_sjis("\xE2\x98\x83"));           // a snowman has no code
  EXPECT_FALSE(utf8_to_sjis("a\xC3"));                  // cut short
  EXPECT_FALSE(utf8_to_sjis("\xED\xA0\x80"));           // a surrogate
}

iconv_t system_cp932(const char* to, const char* from) { return iconv_open(to, from); }
bool opened(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// Every pair must read as the system's CP932 conversion of that pair alone reads, where the
// system has one (glibc; the page's C library has none).
TEST(Sjis, EveryTwoByteCharacterAsTheSystemConversionReadsIt) {
  iconv_t cd = system_cp932("UTF-8", "CP932");
  if (!opened(cd)) GTEST_SKIP() << "this C library's iconv has no CP932";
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

namespace krsx {
namespace {

// Every code point of the basic plane converts to the bytes the system's CP932 conversion gives,
// or fails where it fails.
TEST(Sjis, EveryCodePointAsTheSystemConversionWritesIt) {
  iconv_t cd = system_cp932("CP932", "UTF-8");
  if (!opened(cd)) GTEST_SKIP() << "this C library's iconv has no CP932";
  for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8 = utf8_of(cp);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_ptr = utf8.data();
    char* out_ptr = out;
    std::size_t in_left = utf8.size(), out_left = sizeof out;
    std::optional<std::string> expected;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1))
      expected = std::string(out, sizeof out - out_left);
    // The usual forms of a few characters are taken for the ones the CP932 tables use.
    if (cp == 0x301C || cp == 0x2016 || cp == 0x2212 || cp == 0xA2 || cp == 0xA3 || cp == 0xAC ||
        cp == 0x2014)
      continue;
    ASSERT_EQ(utf8_to_sjis(utf8), expected) << std::hex << cp;
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace krsx
