#include <gtest/gtest.h>

#include "console/sjis.h"
#include "formats/library.h"
#include "formats/series.h"
#include "testing/library_maker_rig.h"
#include "library_maker/window_scan.h"

namespace krsx::test {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class SectionScanner : public ::testing::Test {
 protected:
  MemoryFolder folder;
  TestSeries series;
};

// Every place of a name and of the markers relative to the 64-byte windows.
TEST_F(SectionScanner, NamesAndMarkersAreFoundAtEveryPlaceOfTheWindows) {
  for (int pad = 0; pad < 70; ++pad) {
    TestSeries here;
    here.lgo.data = std::string(static_cast<std::size_t>(pad), 'L');
    here.bgm.data = std::string(static_cast<std::size_t>(pad * 3 % 64), 'B') + "krsx.";
    here.maps[0].trailer = "";
    here.directions[0].trailer = std::string(static_cast<std::size_t>(pad), 'T');
    MemoryFolder dir;
    dir.write("KRSX.LB0", here.bytes());
    HeadlessRun run(dir, answers("0", {"", "Q"}));
    ASSERT_EQ(run.end.status, 0) << pad << run.end.reason;
    EXPECT_EQ(dir.read("KRSXLIB.HED"), here.header_bytes()) << pad;
    EXPECT_TRUE(dir.read("KRSXLIB.M01") == here.library(1)) << pad;
  }
}

TEST_F(SectionScanner, MarkerLikeTextInsideDataIsCopied) {
  series.lgo.data = "krsx.abc krsx.m krsx.mx krsx.dv krsx.gb krsx.LG krsx.v";
  series.bgm.data = "krsx.krsx.b krsx.bx";
  folder.write("KRSX.LB0", series.bytes());
  HeadlessRun run(folder, answers("0", {"Q"}));
  EXPECT_EQ(folder.read("KRSXLIB.HED"), series.header_bytes());
}

TEST_F(SectionScanner, SectionsAreFoundWhateverTheirOrderAfterTheBgmSection) {
  std::string bytes = series.header_bytes();
  for (int course = 8; course >= 1; --course) {
    bytes += series.directions[course - 1].bytes() + series.maps[course - 1].bytes();
  }
  folder.write("KRSX.LB0", bytes);
  HeadlessRun run(folder, convert_all());
  ASSERT_EQ(run.end.status, 0) << run.end.reason;
  EXPECT_EQ(folder.read("KRSXLIB.HED"), series.header_bytes());
  for (int course = 1; course <= 8; ++course) {
    EXPECT_TRUE(folder.read(library::file_name(course)) == series.library(course)) << course;
  }
}

TEST_F(SectionScanner, BytesAfterAGridGoToTheLibraryUpToTheNextMarker) {
  series.maps[0].trailer = "after the map";
  series.directions[0].trailer = "after the directions";
  series.directions[7].trailer = "bytes up to the end of the file are dropped";
  folder.write("KRSX.LB0", series.bytes());
  HeadlessRun run(folder, convert_all());
  ASSERT_EQ(run.end.status, 0) << run.end.reason;
  std::string first = *folder.read("KRSXLIB.M01");
  EXPECT_EQ(first.size(), 28144u + 13 + 20);
  EXPECT_TRUE(first == series.library(1));
  // The direction library moved behind the map's trailer; its lines name their own positions.
  EXPECT_EQ(first.substr(14072 + 13, 27), "000000 krsx.vd1-0 0014086\r\n");
  series.directions[7].trailer.clear();
  EXPECT_TRUE(folder.read("KRSXLIB.M08") == series.library(8));
}

// A library without its map or direction library has the wrong layout; the course maker would
// read wrong rows and codes from it, so it is not made and the course is reported. An older
// library file of the course stays as it was.
TEST_F(SectionScanner, CourseWithAMissingSectionIsReportedAndLeavesNoFile) {
  series.maps[1].present = false;        // course 2
  series.directions[3].present = false;  // course 4
  series.maps[5].present = false;        // course 6: both
  series.directions[5].present = false;
  folder.write("KRSX.LB0", series.bytes());
  folder.write("KRSXLIB.M02", "an older library of course 2");
  HeadlessRun run(folder, convert_all());
  ASSERT_EQ(run.end.status, 0) << run.end.reason;
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M02",
                                      "KRSXLIB.M03", "KRSXLIB.M05", "KRSXLIB.M07", "KRSXLIB.M08"}));
  EXPECT_EQ(folder.read("KRSXLIB.M02"), "an older library of course 2");
  for (int course : {1, 3, 5, 7, 8}) {
    EXPECT_TRUE(folder.read(library::file_name(course)) == series.library(course)) << course;
  }
  // Answer 3 is the question of course 3, shown after course 2 was not converted; the report
  // stays while later courses are asked for.
  EXPECT_EQ(trimmed(run.row_at_answer(2, 22)), "");
  EXPECT_EQ(trimmed(run.row_at_answer(3, 22)),
            "    コース　２ は変換できません: krsx.md2 がありません");
  EXPECT_EQ(run.colour_at_answer(3, 22, 5), 4);
  EXPECT_EQ(trimmed(run.row_at_answer(4, 22)),
            "    コース　２ は変換できません: krsx.md2 がありません");
  EXPECT_EQ(trimmed(run.row_at_answer(5, 22)),
            "    コース　４ は変換できません: krsx.vd4 がありません");
  EXPECT_EQ(trimmed(run.row_at_answer(7, 22)),
            "    コース　６ は変換できません: krsx.md6 がありません");
}

// A file that is no series would give an empty header file, which the course maker copies into
// every series it makes: the run ends before anything is written, and earlier files stay.
TEST_F(SectionScanner, AFileThatIsNoSeriesIsRefusedBeforeAnythingIsWritten) {
  folder.write("KRSX.LB0", "no sections in here at all");
  folder.write("KRSXLIB.HED", "an earlier header file");
  HeadlessRun run(folder, answers("0", {"", "N", "Q"}));
  EXPECT_EQ(run.end.status, 1);
  EXPECT_EQ(run.end.reason,
            "KRSX.LB0: not a series file: it does not begin with the section \"krsx.lgo\"; "
            "nothing was written");
  EXPECT_EQ(folder.read("KRSXLIB.HED"), "an earlier header file");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED"}));
}

TEST(WindowScan, FindsAcrossWindowsAndHandsEveryByteOnOnce) {
  MemoryFolder dir;
  std::string text = std::string(61, 'a') + "krsx.md3" + std::string(70, 'b') + "krsx.vd3tail";
  dir.write("f", text);
  FileTable files(dir.file_system());
  files.open("f", 1);
  for (int window : {1, 3, 7, 8, 64}) {
    WindowScan scan{files, 1, window};
    EXPECT_EQ(scan.find_text(1, "krsx.md3"), 62) << window;
    EXPECT_EQ(scan.find_text(63, "krsx.md3"), 0) << window;
    std::string passed;
    auto sink = [&](std::string_view bytes) { passed += bytes; };
    EXPECT_EQ(scan.find_marker(62, 63, sink), 62 + 8 + 70) << window;
    EXPECT_EQ(passed, text.substr(61, 78)) << window;
    passed.clear();
    EXPECT_EQ(scan.find_marker(140, 141, sink), 0) << window;
    EXPECT_EQ(passed, "krsx.vd3tail") << window;
    passed.clear();
    scan.copy_range(5, 100, sink);
    EXPECT_EQ(passed, text.substr(4, 95)) << window;
  }
}

// Near misses of names and markers at every place of the windows: each search must give what a
// search of the whole text gives, and pass on exactly the bytes before its match.
TEST(WindowScan, AgreesWithASearchOfTheWholeText) {
  MemoryFolder dir;
  std::string text =
      "krsx.krsx.mkrsx.mx krsx.md krsx.md4krsx.v krsx.lgkrsx.bkrsx.bgkrsx.vd8krsx.md";
  dir.write("f", text);
  FileTable files(dir.file_system());
  files.open("f", 1);
  for (int window : {1, 2, 5, 7, 9, 64}) {
    WindowScan scan{files, 1, window};
    for (std::size_t from = 0; from < text.size(); ++from) {
      std::int64_t position = static_cast<std::int64_t>(from) + 1;
      for (std::string_view name : {"krsx.md4", "krsx.vd8", "krsx.md", "krsx.bgk"}) {
        std::size_t expected = text.find(name, from);
        EXPECT_EQ(scan.find_text(position, name),
                  expected == std::string::npos ? 0 : static_cast<std::int64_t>(expected) + 1)
            << window << " " << from << " " << name;
      }
      std::string passed;
      std::size_t expected = series::find_section_marker(text, from + 1);
      std::int64_t found = scan.find_marker(position, position + 1,
                                            [&](std::string_view bytes) { passed += bytes; });
      EXPECT_EQ(found, expected == std::string::npos ? 0 : static_cast<std::int64_t>(expected) + 1)
          << window << " " << from;
      EXPECT_EQ(passed, text.substr(from, expected == std::string::npos ? std::string::npos
                                                                        : expected - from))
          << window << " " << from;
    }
  }
}

}  // namespace
}  // namespace krsx::test
