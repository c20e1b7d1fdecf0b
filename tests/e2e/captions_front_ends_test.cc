// The captions as the built programs show them, beside the same runs without: a transcript on a
// pipe gets them only with --captions=on, each after the line it explains and marked, and is
// otherwise the same byte for byte; a terminal of 80x24 shows rows 1 to 24 only and one of
// 80x25 the same rows with the caption row below. The files are the same in every case.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/case_names.h"
#include "testing/demo_libraries.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

constexpr const char* kMark = "[en] ";

// The transcript without its caption lines, and those lines.
std::pair<std::string, std::vector<std::string>> without_captions(const std::string& out) {
  std::string kept;
  std::vector<std::string> captions;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kMark)) {
      captions.push_back(line.substr(std::string(kMark).size()));
    } else {
      kept += line + "\n";
    }
  }
  if (!out.empty() && out.back() != '\n' && !kept.empty()) kept.pop_back();
  return {kept, captions};
}

// Every file of a folder, by name.
std::map<std::string, std::string> files_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const std::string& name : file_names(folder)) out[name] = read_file(folder / name);
  return out;
}

struct PipeCase {
  const char* name;
  const char* program;
  std::vector<std::string> answers;
  // Captions the transcript must hold, each right after the line that starts as given.
  std::vector<std::pair<std::string, std::string>> after;
};

// clang-format off
const PipeCase kPipes[] = {
    {"CourseMakerWithAuto", KRSXMAK_PATH,
     {"16", "Y", "N", "A", "A", "A", "A", "A", "A", "A", "A", ""},
     {{"  YES= Y  NO= N  QUIT= Q? Y", "Y yes | N no, ask the count again | Q quit"},
      {"SELECT ? N", "Y take | N/Down next | a number: that library | A auto | Q quit"},
      {"REVERSE", "Mirrored"},
      {"終了しました", "Finished: KRSX.MAK is complete. Any key ends the program."}}},
    {"LibraryMaker", KRSXLIB_PATH, {"1", "", "N", "", "", "", "", "", ""},
     {{"    KRSXLIB.M09 〜 KRSXLIB.M16 にﾗｲﾌﾞﾗﾘｨ化します。",
       "The series becomes the library files KRSXLIB.M09 to KRSXLIB.M16."},
      {"    KRSX.LBn (n=0〜9)にﾘﾈｰﾑして下さい。",
       "Rename the series file KRSX.DAT to KRSX.LBn first (n from 0 to 9)."},
      {"    終了しました。", "Finished."}}},
};
// clang-format on

class CaptionsOnAPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(CaptionsOnAPipe, OnlyWhenAskedAndOtherwiseTheSameBytes) {
  const PipeCase& c = GetParam();
  TempDir plain, captioned, off;
  for (const TempDir* dir : {&plain, &captioned, &off})
    ASSERT_TRUE(write_demo_libraries(dir->path(), KRSXLIB_PATH));
  const std::string input = answer_lines(c.answers);
  const std::vector<std::string> seed = std::string(c.program) == KRSXMAK_PATH
                                            ? std::vector<std::string>{"--seed", "7"}
                                            : std::vector<std::string>{};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), seed.begin(), seed.end());
    return args;
  };
  RunResult without = run_in(plain.path(), c.program, input, with({}));
  RunResult with_on = run_in(captioned.path(), c.program, input, with({"--captions=on"}));
  RunResult with_off = run_in(off.path(), c.program, input, with({"--captions=off"}));
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(with_on.status, 0) << with_on.err;

  EXPECT_EQ(without.out.find(kMark), std::string::npos) << "captions in a transcript not asked";
  EXPECT_EQ(with_off.out, without.out);
  auto [kept, captions] = without_captions(with_on.out);
  EXPECT_EQ(kept, without.out);
  EXPECT_FALSE(captions.empty());
  for (const auto& [line, caption] : c.after) {
    const std::string wanted = "\n" + line + "\n" + kMark + caption + "\n";
    EXPECT_NE(("\n" + with_on.out).find(wanted), std::string::npos) << wanted;
  }
  EXPECT_EQ(files_of(captioned.path()), files_of(plain.path()));
  EXPECT_EQ(files_of(off.path()), files_of(plain.path()));
}

INSTANTIATE_TEST_SUITE_P(Programs, CaptionsOnAPipe, ::testing::ValuesIn(kPipes), CaseName());

// The dialogue's rows, each as text with its colours.
std::string rows_of(const EmulatedScreen& screen, int rows) {
  std::string out;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= 80; ++column)
      out += screen.cell_text(row, column) + std::to_string(screen.colour_at(row, column)) +
             std::to_string(screen.background_at(row, column));
    out += '\n';
  }
  return out;
}

struct TerminalRun {
  std::vector<std::string> screens;  // rows 1 to 24 at each prompt
  std::vector<std::string> row_25;   // at each prompt ("" at 24 rows)
  std::map<std::string, std::string> files;
  int status = -1;
};

// The course maker through its first course with AUTO and the series' end, at each prompt the
// screen noted.
TerminalRun run_course_maker(int rows, const std::vector<std::string>& options) {
  TerminalRun run;
  TempDir dir;
  EXPECT_TRUE(write_demo_libraries(dir.path(), KRSXLIB_PATH));
  PtyScreen::Options size;
  size.rows = rows;
  std::vector<std::string> args{"--graphics=blocks", "--seed", "3"};
  args.insert(args.end(), options.begin(), options.end());
  PtyScreen screen(dir.path(), KRSXMAK_PATH, args, size);
  auto note = [&] {
    screen.settle(100ms, 5s);
    run.screens.push_back(rows_of(screen.screen(), 24));
    run.row_25.push_back(rows >= 25 ? screen.row_text(25) : "");
  };
  for (const auto& [prompt, answer] : std::vector<std::pair<std::string, std::string>>{
           {"(8〜80)? ", "16"}, {"QUIT= Q? ", "Y"}, {"SELECT ? ", "N"}, {"SELECT ? ", "A"}}) {
    EXPECT_TRUE(screen.wait_for_prompt(prompt)) << screen.dump();
    note();
    screen.type_line(answer);
  }
  for (int course = 2; course <= 8; ++course) {
    EXPECT_TRUE(screen.wait_for_text("COURSE NO " + std::to_string(course))) << screen.dump();
    EXPECT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
    screen.type_line("A");
  }
  EXPECT_TRUE(screen.wait_for_text("終了しました")) << screen.dump();
  note();
  screen.send("\r");
  EXPECT_TRUE(screen.wait_for_exit()) << screen.dump();
  run.status = screen.exit_status();
  run.files = files_of(dir.path());
  return run;
}

TEST(CaptionsInATerminal, TakeTheRowsBelowTheScreenAndChangeNothingElse) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  const TerminalRun off = run_course_maker(25, {"--captions=off"});
  const TerminalRun at_25 = run_course_maker(25, {});
  const TerminalRun at_24 = run_course_maker(24, {});
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(at_25.status, 0);
  EXPECT_EQ(at_24.status, 0);
  EXPECT_EQ(at_25.screens, off.screens);
  EXPECT_EQ(at_24.screens, off.screens);
  EXPECT_EQ(at_25.files, off.files);
  EXPECT_EQ(at_24.files, off.files);
  for (const std::string& row : off.row_25) EXPECT_EQ(row, "");
  EXPECT_EQ(at_25.row_25,
            (std::vector<std::string>{
                "How far do your KRSXLIB.M* files go? Type 8 to 80, Enter | 0 quits",
                "Y yes | N no, ask the count again | Q quit",
                "Y take | N/Down next | a number: that library | A auto | Q quit | Tab magnify",
                "Y take | N/Down next | a number: that library | A auto | Q quit | Tab magnify",
                "Finished: KRSX.MAK is complete. Any key ends the program."}));
}

}  // namespace
}  // namespace krsx::test
