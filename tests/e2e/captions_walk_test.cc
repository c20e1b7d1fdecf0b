// Both dialogues walked through every screen they have (each prompt, each message, each end),
// in-process on folders in memory: every text line the screen shows, at every change of it, has
// a caption for each Japanese text on it. A line the table does not cover fails the test with the
// line and the characters left over.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "console/console.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "library_maker/library_maker.h"
#include "testing/case_names.h"
#include "testing/fakes/fixed_sources.h"
#include "testing/fakes/memory_file_system.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/library_fixture.h"
#include "testing/library_maker_rig.h"

namespace krsx::test {
namespace {

// Looks at the screen at every change and at the end; each distinct line is looked up once.
class CaptionChecks : public Display {
 public:
  void refresh(const TextPlane& text, const GraphicsPlane&, bool waiting) override {
    if (text.revision() == seen_ && !waiting) return;
    seen_ = text.revision();
    look(text);
    if (waiting) prompts.insert(captions::screen_captions(text, true).waiting);
  }
  void close(const TextPlane& text, const GraphicsPlane&) override { look(text); }

  std::set<std::string> uncovered;  // "line -> what is left"
  std::set<std::string> lines;      // every distinct line
  std::set<std::string> prompts;    // what the captions said the program waited for

 private:
  void look(const TextPlane& text) {
    for (int row = 1; row <= kTextRows; ++row) {
      // A row's bytes seen before were looked up then: most changes touch a row or two.
      if (!seen_rows_.insert(text.row_bytes(row)).second) continue;
      std::string line = captions::row_text(text, row);
      if (!checked_.insert(line).second) continue;
      if (std::string left = captions::uncaptioned(line); !left.empty())
        uncovered.insert(line + " -> " + left);
      lines.insert(line);
    }
  }
  std::uint64_t seen_ = ~std::uint64_t{0};
  std::set<std::string> checked_;
  std::set<std::string> seen_rows_;  // rows as Shift-JIS bytes
};

std::vector<float> varied_fractions() {
  std::vector<float> out;
  std::uint32_t state = 12345;
  for (int i = 0; i < 997; ++i) {
    state = state * 1103515245u + 12345u;
    out.push_back(static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f);
  }
  return out;
}

struct Walk {
  const char* name;
  bool course_maker;
  void (*folder)(MemoryFileSystem&);
  std::vector<std::string> answers;
  std::vector<std::string> texts_seen;  // captions that the walk must have come across
};

std::vector<std::string> repeat(const std::string& answer, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), answer);
}
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void nothing(MemoryFileSystem&) {}
void header_only(MemoryFileSystem& folder) { folder.put("KRSXLIB.HED", header_file(100)); }
void one_library(MemoryFileSystem& folder) {
  header_only(folder);
  folder.put(library::file_name(1), library_file({.tag = 1}));
}
// Eight libraries of a count of ten (9 and 10 missing, 4 damaged) and an earlier KRSX.MAK.
void libraries(MemoryFileSystem& folder) {
  header_only(folder);
  for (int number = 1; number <= 8; ++number)
    folder.put(library::file_name(number), number == 4 ? "short" : library_file({.tag = number}));
  folder.put("KRSX.MAK", "an earlier series");
}
// Series 0: course 2 without its map section, course 3 with a piece edge (row 50) no lane passes.
void series(MemoryFileSystem& folder) {
  TestSeries made;
  made.maps[1].present = false;
  made.maps[2].rows[49] = blocked_row();
  folder.put("KRSX.LB0", made.bytes());
}

// clang-format off
const Walk kWalks[] = {
    {"CountZero", true, nothing, {"0"}, {}},
    {"MissingHeader", true, nothing, {"7", "16", "N", "16", "Y", ""},
     {"KRSXLIB.HED is missing: run KRSXLIB first to make the library files.", "Press any key."}},
    {"SearchAndAuto", true, libraries,
     joined({{"10", "Y", "1,2", "Q", "n", "3"}, repeat("N", 240), repeat("A", 8), {""}}),
     {"KRSX.MAK exists already.", "KRSXLIB.M09 is missing: passed over.",
      "KRSXLIB.M04 is damaged: passed over.",
      "Repeat: every fitting piece has been shown; the list starts over.",
      "The answer holds a comma: type it again.",
      "Discard the courses and quit? Y quits | any other answer goes back",
      "Finished: KRSX.MAK is complete. Any key ends the program."}},
    {"SearchStuck", true, one_library, joined({{"8", "Y"}, repeat("A", 8), {""}}),
     {"Search stuck: every fitting piece is used; earlier ones may come again."}},
    {"NoLibraryAtAll", true, header_only, {"8", "Y", ""},
     {"No piece connects: KRSX.MAK is deleted and the program ends. Any key"}},
    {"QuitInTheSearch", true, libraries, {"10", "Y", "Q", "Y"}, {}},
    {"WrongAnswersAndAMissingSeries", false, nothing, {"", "x", "5abc", "", "Q"},
     {"KRSX.LB5abc is missing.", "Finished."}},
    {"Conversion", false, series, joined({{"0", "", "", ""}, repeat("", 12), {"N"}, repeat("", 12)}),
     {"The series becomes the library files KRSXLIB.M01 to KRSXLIB.M08.",
      "KRSXLIB.HED has been made.", "Course 1: searching the series file.",
      "Course 2 is not converted: the series file has no krsx.md2 section.",
      "Map error: no lane passes row 49, a piece's edge.", "Finished."}},
    {"QuitAtAMapError", false, series, {"0", "", "", "", "Q"}, {}},
};
// clang-format on

class CaptionsWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(CaptionsWalk, FindsACaptionForEveryJapaneseText) {
  const Walk& walk = GetParam();
  MemoryFileSystem folder;
  walk.folder(folder);
  CaptionChecks display;
  ScriptedLineKeyboard keyboard(walk.answers);
  FixedClock clock({"12:00:01", "12:00:02", "12:00:03"});
  ScriptedRandom random(varied_fractions());
  FileTable files(folder);
  Console console(Machine{display, keyboard, clock, random, files});
  run_dialogue(console, [&](Console& on) {
    if (walk.course_maker) {
      CourseMaker(on).run();
    } else {
      LibraryMaker(on).run();
    }
  });
  for (const std::string& line : display.uncovered) ADD_FAILURE() << "no caption: " << line;
  EXPECT_FALSE(display.lines.empty());

  std::set<std::string> said;
  for (const std::string& line : display.lines)
    for (const std::string& caption : captions::line_captions(line)) said.insert(caption);
  said.insert(display.prompts.begin(), display.prompts.end());
  for (const std::string& caption : walk.texts_seen)
    EXPECT_TRUE(said.count(caption)) << "the walk did not come to: " << caption;
  if (::testing::Test::HasFailure())
    for (const std::string& line : display.lines) std::cout << "  seen: " << line << "\n";
}

INSTANTIATE_TEST_SUITE_P(Dialogues, CaptionsWalk, ::testing::ValuesIn(kWalks), CaseName());

}  // namespace
}  // namespace krsx::test
