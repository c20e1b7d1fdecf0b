#include "disk/short_names.h"

#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/case_names.h"

namespace krsx::disk {
namespace {

struct NameCase {
  const char* name;
  std::string given;
  std::string entry;  // "" when refused
};

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNameTest, Entry) {
  const NameCase& c = GetParam();
  Result<std::string> entry = entry_name(c.given);
  if (c.entry.empty()) {
    EXPECT_FALSE(entry) << *entry;
  } else {
    ASSERT_TRUE(entry) << entry.message();
    EXPECT_EQ(*entry, c.entry);
    EXPECT_EQ(fold_case(shown_name(*entry)), fold_case(c.given));
  }
}

// 0x83 0x61 and 0x83 0x52 are two-byte characters whose second bytes are the codes of 'a' and
// 'R': folding must leave them as they are.
INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameTest,
    ::testing::Values(
        NameCase{"Plain", "KRSX.DAT", "KRSX    DAT"}, NameCase{"Lower", "krsx.dat", "KRSX    DAT"},
        NameCase{"NoExtension", "README", "README     "},
        NameCase{"HalfWidthKatakana", "\xBA\xB0\xBD.LB0", "\xBA\xB0\xBD     LB0"},
        NameCase{"SecondByteIsALetter", "\x83\x61\x83\x52.txt", "\x83\x61\x83\x52    TXT"},
        NameCase{"LeadE5", "\xE5\x40.DAT", "\x05\x40      DAT"},
        NameCase{"TooLong", "KRSXKRSXK.DAT", ""}, NameCase{"LongExtension", "KRSX.DATA", ""},
        NameCase{"TwoDots", "A.B.C", ""}, NameCase{"Star", "K*.DAT", ""},
        NameCase{"Blank", "KR SX.DAT", ""}, NameCase{"Empty", "", ""},
        NameCase{"EndsWithDot", "KRSX.", ""}, NameCase{"BrokenTwoByte", "KRSX\x83", ""},
        NameCase{"LongWithTwoByteAtTheEdge", "ABCDEFG\x83\x41", ""}),
    test::CaseName());

TEST(FoldCase, FoldsAsciiLettersAndNeverASecondByte) {
  // 0x83 0x61 and 0x83 0x7A are characters whose second bytes are 'a' and 'z'.
  EXPECT_EQ(fold_case("a\x83\x61z\x83\x7A"), "A\x83\x61Z\x83\x7A");
  EXPECT_EQ(fold_case(sjis("コースa")), sjis("コースA"));
}

}  // namespace
}  // namespace krsx::disk
