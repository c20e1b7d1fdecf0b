/*
 * Checks how the sections of a series file are named, found and measured. Names and markers share
 * the stem "krsx.", and a search moves from a given offset to the next marker, which also ends the
 * section before it. The length field is tested as bytes and then read back, so that writer and
 * reader cannot agree on a wrong byte order.
 */
#include "formats/series.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <string>

namespace krsx::series {
namespace {

TEST(SectionNameTest, KindAndCourse) {
  EXPECT_EQ(section_name(GridKind::map, 1), "krsx.md1");
  EXPECT_EQ(section_name(GridKind::map, 8), "krsx.md8");
  EXPECT_EQ(section_name(GridKind::direction, 1), "krsx.vd1");
  EXPECT_EQ(section_name(GridKind::direction, 8), "krsx.vd8");
  EXPECT_EQ(section_name(GridKind::map, 3).size(), static_cast<std::size_t>(kSectionNameBytes));
}

// One text and the offset at which a marker is looked for; the offset may lie past the end of the
// text, and the answer is then false.
struct MarkerCase {
  const char* name;
  std::string text;
  std::size_t at;
  bool is_marker;
};

class SectionMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SectionMarkerTest, Recognised) {
  EXPECT_EQ(is_section_marker(GetParam().text, GetParam().at), GetParam().is_marker);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SectionMarkerTest,
    ::testing::Values(
        MarkerCase{"Map", "krsx.md1", 0, true}, MarkerCase{"Direction", "krsx.vd8", 0, true},
        MarkerCase{"Bgm", "krsx.bgm", 0, true}, MarkerCase{"Lgo", "krsx.lgo", 0, true},
        // The two letters are enough: no course digit need follow.
        MarkerCase{"WithoutDigit", "xxkrsx.md", 2, true},
        MarkerCase{"OtherLetters", "krsx.mx1", 0, false},
        MarkerCase{"UpperCase", "KRSX.MD1", 0, false}, MarkerCase{"CutShort", "krsx.m", 0, false},
        MarkerCase{"NotAtOffset", "krsx.md1", 1, false},
        MarkerCase{"OffsetPastEnd", "krsx.md1", 20, false}, MarkerCase{"Empty", "", 0, false}),
    test::CaseName());

// Starting one past a marker leaves that marker out, which is how a caller gets from one section
// to the next.
TEST(FindSectionMarkerTest, FindsNextMarkerFromOffset) {
  std::string text = "krsx.lgo....krsx.bgm....krsx.xx..krsx.md1";
  EXPECT_EQ(find_section_marker(text, 0), 0u);
  EXPECT_EQ(find_section_marker(text, 1), 12u);
  EXPECT_EQ(find_section_marker(text, 13), 33u);  // "krsx.xx" is passed over
  EXPECT_EQ(find_section_marker(text, 34), std::string::npos);
  EXPECT_EQ(find_section_marker(text, 1000), std::string::npos);
}

TEST(FindSectionMarkerTest, MarkerInsideDataEndsTheSection) {
  // Grid bytes that happen to spell a marker end the section there.
  std::string section = "krsx.md1" + std::string(24, '\0') + "\x19\x06krsx.mdzz";
  // The search starts at 1 to pass the section's own name. The marker follows 8 name bytes, 24
  // header bytes and 2 data bytes, hence 34.
  EXPECT_EQ(find_section_marker(section, 1), 34u);
}

TEST(FindSectionMarkerTest, OverlappingStems) {
  // The stem at 0 is followed by "kr", which is no kind of section. The search must go on inside
  // the text it has just rejected, or it would miss the marker at 5.
  EXPECT_EQ(find_section_marker("krsx.krsx.vd", 0), 5u);
}

// 3060 is 11 * 256 + 244, so the bytes are f4 and 0b. The expected strings are given their length,
// since a zero byte would otherwise end them early.
TEST(LengthFieldTest, LowByteFirst) {
  EXPECT_EQ(length_field(0), std::string("\0\0", 2));
  EXPECT_EQ(length_field(255), std::string("\xff\0", 2));
  EXPECT_EQ(length_field(256), std::string("\0\x01", 2));
  EXPECT_EQ(length_field(3060), std::string("\xf4\x0b", 2));
  EXPECT_EQ(length_field(21420), std::string("\xac\x53", 2));
  EXPECT_EQ(length_field(65535), std::string("\xff\xff", 2));
}

// Values such as 255 come back right only if the bytes are read as unsigned. 65535 is the largest
// that two bytes can hold.
TEST(LengthFieldTest, ReadsBack) {
  for (std::uint32_t count : {0u, 1u, 255u, 256u, 3060u, 14040u, 21420u, 65535u}) {
    EXPECT_EQ(read_length_field(length_field(count)), count);
  }
}

}  // namespace
}  // namespace krsx::series
