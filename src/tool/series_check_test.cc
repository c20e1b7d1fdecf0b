/*
 * Checks check_series against files whose layout is known, because the generator that builds them
 * also records where each section and grid row ends. A sound series must give no findings and the
 * same offsets and rows. Damage is then requested by option strings such as "truncate=md2:100",
 * and the tests look at the place, wording, number and order of the findings. Some tests cut or
 * erase bytes themselves, for states they build from a sound or damaged file.
 */
#include "tool/series_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/series.h"
#include "testing/tool_fixtures.h"
#include "testing/case_names.h"

namespace krsx::tool {
namespace {

using generator::SectionRef;
using ::testing::HasSubstr;

// Joins the problems for failure messages, so that a wrong count also shows what was reported.
std::string all_problems(const SeriesCheck& check) {
  std::string text;
  for (const Finding& problem : check.findings.problems)
    text += problem.place + ": " + problem.what + "\n";
  return text;
}

TEST(SeriesCheck, SoundSeriesHasEverySectionWhereTheGeneratorPutItAndDecodesToItsRows) {
  generator::Series series = generator::make_series(7);
  generator::SeriesFile file = generator::encode(series);
  SeriesCheck check = check_series(file.bytes);

  EXPECT_TRUE(check.findings.problems.empty()) << all_problems(check);
  EXPECT_TRUE(check.findings.notes.empty());
  EXPECT_FALSE(check.header_file);
  // Stops the test on a different count, since the loop indexes both lists with the same i.
  ASSERT_EQ(check.sections.size(), file.sections.size());
  for (std::size_t i = 0; i < file.sections.size(); ++i) {
    const generator::SectionPlace& place = file.sections[i];
    const SectionInfo& section = check.sections[i];
    SCOPED_TRACE(place.section.name());
    EXPECT_EQ(section.name, place.section.name());
    EXPECT_EQ(section.offset, place.offset);
    EXPECT_EQ(section.end, place.end);
    EXPECT_EQ(section.data_length, place.end - place.data_offset);
    ASSERT_TRUE(section.length_field.has_value());
    EXPECT_EQ(*section.length_field, section.data_length);
    ASSERT_EQ(section.grid.has_value(), place.section.is_grid());
    if (!section.grid) continue;
    EXPECT_TRUE(section.grid->complete);
    // The last recorded row end lies just past the byte that completes row 510, the same
    // convention as GridInfo::end.
    EXPECT_EQ(section.grid->end, place.row_ends.back());
    EXPECT_EQ(section.grid->bytes_after, 0u);
    EXPECT_EQ(section.grid->rows, series.grid(place.section).rows);
  }
}

// These encodings are unusual but valid, so they must not be taken for damage. Only problems are
// ruled out; a shuffled file may still get the note about the order of its sections.
TEST(SeriesCheck, LiteralRunsAcrossRowEndsAndRowsEndingAtExactly27AreSound) {
  for (std::string_view option : {"literal-across", "exact27=md3:10", "shuffle=4"}) {
    SCOPED_TRACE(option);
    generator::SeriesFile file = test::series_file(option);
    SeriesCheck check = check_series(file.bytes);
    EXPECT_TRUE(check.findings.problems.empty()) << all_problems(check);
    for (int course = 1; course <= 8; ++course) {
      ASSERT_NE(check.grid(true, course), nullptr);
      EXPECT_TRUE(check.grid(true, course)->complete);
    }
  }
}

// No file name is passed to check_series, so the lgo and bgm sections without any course section
// must be enough.
TEST(SeriesCheck, HeaderFileIsRecognisedBySectionsAlone) {
  std::string header = build_library_set(generator::make_series(3)).header_file;
  SeriesCheck check = check_series(header);
  EXPECT_TRUE(check.header_file);
  EXPECT_TRUE(check.findings.problems.empty()) << all_problems(check);
  ASSERT_EQ(check.sections.size(), 2u);
  EXPECT_EQ(check.sections[1].name, "krsx.bgm");
}

// One damage, the place where the problem must be reported, and words of its message.
struct DamageCase {
  std::string option;
  std::string message;
};

class SeriesDamage : public ::testing::TestWithParam<DamageCase> {};

// Works out the place from the option and the generator's records, not from the check's result.
// Several branches are fixed to one section: map-error to md1 row 50, missing to course 2,
// trailing to md1. A new case for another section needs a branch of its own.
std::string expected_place(const generator::SeriesFile& file, const std::string& option) {
  if (option.starts_with("truncate")) return offset_place(file.bytes.size());
  if (option.starts_with("wrong-length=")) {
    // "wrong-length=md1:77" names the section by the three letters after the "=".
    std::string name = "krsx." + option.substr(std::string("wrong-length=").size(), 3);
    // Takes the first occurrence of the name in the file, which has to be the section's own
    // header.
    return offset_place(file.bytes.find(name) + series::kLengthFieldOffset);
  }
  if (option.starts_with("map-error")) return row_place(1, 50);
  if (option.starts_with("missing")) return course_place(2);
  if (option.starts_with("trailing"))
    return offset_place(file.find(SectionRef::map(1))->row_ends.back());
  return {};
}

// Looks only at the first problem, because one damage can lead to more: a cut grid also gets a
// wrong length field and a list of lost sections. The direct cause comes first since the walk
// reports it before the later checks run.
TEST_P(SeriesDamage, IsReportedAtItsPlace) {
  const DamageCase& damage = GetParam();
  generator::SeriesFile file = test::series_file(damage.option);
  SeriesCheck check = check_series(file.bytes);
  ASSERT_FALSE(check.findings.problems.empty());
  const Finding& first = check.findings.problems.front();
  EXPECT_EQ(first.place, expected_place(file, damage.option)) << all_problems(check);
  EXPECT_THAT(first.what, HasSubstr(damage.message));
}

// In the first case the cut falls in row 100, so 99 rows are complete. The option text also serves
// as the test name.
INSTANTIATE_TEST_SUITE_P(
    Damages, SeriesDamage,
    ::testing::Values(
        DamageCase{"truncate=md2:100",
                   "the file ends inside row 100 of \"krsx.md2\": 99 of 510 rows"},
        DamageCase{"truncate=md1:510", "row 510 of \"krsx.md1\""},
        DamageCase{"wrong-length=md1:77", "reads 77, but"},
        DamageCase{"wrong-length=vd8:77", "the data length field of \"krsx.vd8\" reads 77, but"},
        // The lgo and bgm fields are copied into every header file and series.
        DamageCase{"wrong-length=lgo:1", "the data length field of \"krsx.lgo\" reads 1, but 609"},
        DamageCase{"wrong-length=bgm:14959", "\"krsx.bgm\" reads 14959, but 1323 bytes follow"},
        DamageCase{"map-error=md1:50", "no open lane"},
        DamageCase{"missing=vd2", "no direction section \"krsx.vd2\""},
        DamageCase{"trailing=md1:5", "5 bytes after the grid of \"krsx.md1\""}),
    test::named_by([](const DamageCase& c) { return c.option; }));

TEST(SeriesCheck, HeaderFileWithAWrongLengthFieldIsNotSound) {
  // What the library maker copies into KRSXLIB.HED: everything before the first course.
  generator::SeriesFile file = test::series_file("wrong-length=bgm:7");
  // Cutting at the offset of md1 leaves just lgo and bgm. The single expected problem also shows
  // that no missing courses are reported for a header file.
  SeriesCheck check = check_series(file.bytes.substr(0, file.find(SectionRef::map(1))->offset));
  EXPECT_TRUE(check.header_file);
  ASSERT_EQ(check.findings.problems.size(), 1u) << all_problems(check);
  EXPECT_THAT(check.findings.problems[0].what,
              HasSubstr("the data length field of \"krsx.bgm\" reads 7, but"));
}

TEST(SeriesCheck, CutFileListsWhatIsLostInOneProblem) {
  generator::SeriesFile file = test::series_file("truncate=md2:100");
  SeriesCheck check = check_series(file.bytes);
  // The three are, in order, the cut itself, the length field of md2, which no longer matches the
  // shortened data, and the list of lost sections. That list starts with vd2, as md2 is still
  // there in part.
  ASSERT_EQ(check.findings.problems.size(), 3u) << all_problems(check);
  EXPECT_THAT(check.findings.problems[1].what, HasSubstr("data length field of \"krsx.md2\""));
  EXPECT_THAT(check.findings.problems[2].what, HasSubstr("krsx.vd2, krsx.md3"));
  EXPECT_THAT(check.findings.problems[2].what, HasSubstr("courses 2 to 8"));
}

TEST(SeriesCheck, OvershootingRepeatRunIsReportedAtItsCountByteInItsRow) {
  generator::SeriesFile file = test::series_file("overshoot=md1:30");
  const generator::SectionPlace& md1 = *file.find(SectionRef::map(1));
  // Row 30 is the broken one, so the generator records ends for rows 1 to 29 only.
  ASSERT_EQ(md1.row_ends.size(), 29u);
  SeriesCheck check = check_series(file.bytes);
  ASSERT_EQ(check.findings.problems.size(), 1u) << all_problems(check);
  const Finding& problem = check.findings.problems.front();
  // The row holds 25 bytes and the run would add 3, giving 28, one more than the 27 that fit.
  EXPECT_THAT(problem.what,
              HasSubstr("passes the end of row 30 of \"krsx.md1\", which holds 25 of 27 bytes"));
  // Skips the seven characters before the number in the place text, so a change to the wording of
  // offset_place breaks this line.
  std::size_t at = std::stoul(problem.place.substr(7));
  EXPECT_GT(at, md1.row_ends[28]);
  ASSERT_LT(at + 1, file.bytes.size());
  // The place must be that of the count byte, 3, with the repeated byte right behind it, and not
  // the start of the run.
  EXPECT_EQ(file.bytes[at], '\x03');
  EXPECT_EQ(file.bytes[at + 1], '\r');
  ASSERT_NE(check.grid(true, 1), nullptr);
  EXPECT_EQ(check.grid(true, 1)->rows.size(), 29u);
  EXPECT_FALSE(check.grid(true, 1)->complete);
  ASSERT_NE(check.grid(false, 1), nullptr);  // the sections behind it are still found
  EXPECT_TRUE(check.grid(false, 1)->complete);
}

TEST(SeriesCheck, MarkerInsideGridDataIsReportedInItsRowAndTheGridStillDecodes) {
  generator::SeriesFile file = test::series_file("marker=md1:120");
  const generator::SectionPlace& md1 = *file.find(SectionRef::map(1));
  SeriesCheck check = check_series(file.bytes);
  ASSERT_EQ(check.markers_in_data.size(), 1u) << all_problems(check);
  const MarkerInData& marker = check.markers_in_data.front();
  // Row ends are indexed from 0: entry 118 is the end of row 119 and entry 119 the end of row 120,
  // so the marker lies within row 120.
  EXPECT_GT(marker.offset, md1.row_ends[118]);
  EXPECT_LT(marker.offset, md1.row_ends[119]);
  EXPECT_EQ(file.bytes.substr(marker.offset, 7), "krsx.md");
  EXPECT_EQ(marker.row, 120);
  EXPECT_EQ(marker.section, "krsx.md1");
  // The library maker reads the grid through it: a note, no problem.
  EXPECT_EQ(check.findings.problems.size(), 0u) << all_problems(check);
  ASSERT_EQ(check.findings.notes.size(), 1u);
  EXPECT_EQ(check.findings.notes.front().place, offset_place(marker.offset));
  EXPECT_TRUE(check.grid(true, 1)->complete);
  // The lgo and bgm sections plus a map and a direction grid for each of 8 courses make 18; a
  // marker taken for a section start would raise the count.
  EXPECT_EQ(check.sections.size(), 18u);
}

TEST(SeriesCheck, MarkerInsideTheLgoDataIsReportedThere) {
  generator::SeriesFile file = test::series_file("marker=lgo");
  SeriesCheck check = check_series(file.bytes);
  ASSERT_EQ(check.markers_in_data.size(), 1u) << all_problems(check);
  std::size_t at = check.markers_in_data.front().offset;
  // Past the 32-byte header of the lgo section, which starts at offset 0, and so within its data.
  EXPECT_GT(at, 32u);
  EXPECT_LT(at, file.find(SectionRef{SectionRef::Kind::bgm, 0})->offset);
  EXPECT_EQ(check.markers_in_data.front().section, "krsx.lgo");
  EXPECT_EQ(check.sections.size(), 18u);
}

// The rows of md3 are damaged in the order 451, 200 but expected as 200, 451, since the check goes
// through each grid from its first row.
TEST(SeriesCheck, MapErrorsAreFoundOnlyInBoundaryRowsOfMapGrids) {
  generator::Damage damage;
  EXPECT_TRUE(generator::add_damage(damage, "map-error=md3:451"));
  EXPECT_TRUE(generator::add_damage(damage, "map-error=md3:200"));
  EXPECT_TRUE(generator::add_damage(
      damage, "map-error=md5:120"));  // not a boundary row: the library maker never tests it
  // The damage goes to both calls, as in the other tests that build it by hand.
  generator::SeriesFile file = generator::encode(generator::make_series(1, damage), damage);
  SeriesCheck check = check_series(file.bytes);
  ASSERT_EQ(check.map_errors.size(), 2u) << all_problems(check);
  EXPECT_EQ(check.map_errors[0].course, 3);
  EXPECT_EQ(check.map_errors[0].row, 200);
  EXPECT_EQ(check.map_errors[1].row, 451);
}

TEST(SeriesCheck, BytesAfterADirectionGridAreANoteOnly) {
  generator::SeriesFile file = test::series_file("trailing=vd4:12");
  SeriesCheck check = check_series(file.bytes);
  // Having no problems at all also means that the length field of vd4 counts the 12 extra bytes,
  // because the check compares it with everything up to the next section.
  EXPECT_TRUE(check.findings.problems.empty()) << all_problems(check);
  ASSERT_EQ(check.findings.notes.size(), 1u);
  EXPECT_EQ(check.findings.notes.front().place,
            offset_place(file.find(SectionRef::direction(4))->row_ends.back()));
  EXPECT_EQ(check.grid(false, 4)->bytes_after, 12u);
}

TEST(SeriesCheck, GridEndingEarlyAtTheNextSectionIsReportedWhereItEnds) {
  generator::SeriesFile file = test::series_file();
  const generator::SectionPlace& md1 = *file.find(SectionRef::map(1));
  // Drop the last row of md1: the grid now stops after 509 rows, right at "krsx.vd1".
  std::string bytes = file.bytes;
  // Entry 508 is the end of row 509 and entry 509 the end of row 510, so exactly the last row
  // goes. "krsx.vd1" moves up to the offset in entry 508, where the problem is expected. The
  // length field of md1 still counts the erased bytes and causes a later problem, hence the look
  // at the front one only.
  bytes.erase(md1.row_ends[508], md1.row_ends[509] - md1.row_ends[508]);
  SeriesCheck check = check_series(bytes);
  ASSERT_FALSE(check.findings.problems.empty());
  EXPECT_EQ(check.findings.problems.front().place, offset_place(md1.row_ends[508]));
  EXPECT_THAT(check.findings.problems.front().what,
              HasSubstr("ends after 509 of 510 rows, where \"krsx.vd1\""));
  // With the row and the run both finished, the name counts as the start of a section and not as a
  // marker inside the grid.
  EXPECT_TRUE(check.markers_in_data.empty());
}

TEST(SeriesCheck, EmptyAndForeignFilesAreProblems) {
  EXPECT_THAT(check_series("").findings.problems.front().what, HasSubstr("empty"));
  // The known name comes after 12 foreign bytes and ends the file, so its header is cut short as
  // well; the complaint about the beginning must still come first.
  SeriesCheck check = check_series("junk before krsx.lgo");
  EXPECT_EQ(check.findings.problems.front().place, offset_place(0));
  EXPECT_THAT(check.findings.problems.front().what,
              HasSubstr("does not begin with a section name"));
}

}  // namespace
}  // namespace krsx::tool
