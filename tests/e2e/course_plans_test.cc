// Course plans end to end: KRSXMAK run through pipes with --plan and --seed in a temporary
// folder, its plan built again by krsxtool build and recovered by krsxtool plan, compared byte for
// byte; edited plans refused with their places and nothing written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "formats/library.h"
#include "formats/plan.h"
#include "testing/process.h"

#ifdef KRSXTOOL_PATH

namespace krsx::test {
namespace {

using ::testing::HasSubstr;

// The course lines of a plan, without its comments.
std::vector<std::string> course_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with("course ")) lines.push_back(line);
  }
  return lines;
}

// The answers of a whole run: the count, Y, then `per_position` for each of the 80 positions
// (manual) or one A per course (AUTO), and the key at the end.
std::string manual_answers(const std::vector<std::string>& per_position) {
  std::vector<std::string> answers = {"16", "Y"};
  for (int position = 0; position < 80; ++position)
    answers.insert(answers.end(), per_position.begin(), per_position.end());
  answers.push_back("");
  return answer_lines(answers);
}

std::string auto_answers() {
  std::vector<std::string> answers = {"16", "Y"};
  for (int course = 0; course < 8; ++course) answers.push_back("A");
  answers.push_back("");
  return answer_lines(answers);
}

enum class LibrarySource { demo, library_maker };

class CoursePlans : public ::testing::Test {
 protected:
  // Sixteen libraries in source_[0] from the demo, in source_[1] made by KRSXLIB of generated
  // series.
  static void SetUpTestSuite() {
    for (TempDir*& dir : sources_) dir = new TempDir;
    const RunResult demo =
        run_in(sources_[0]->path(), KRSXTOOL_PATH, "", {"demo", "--libraries", "."});
    ASSERT_EQ(demo.status, 0) << demo.err;
    for (int digit : {0, 1}) {
      const std::string series = "KRSX.LB" + std::to_string(digit);
      const RunResult made = run_in(sources_[1]->path(), KRSXGEN_PATH, "",
                                    {"--seed", std::to_string(digit + 5), series});
      ASSERT_EQ(made.status, 0) << made.err;
      const RunResult converted =
          run_in(sources_[1]->path(), KRSXLIB_PATH,
                 answer_lines({std::to_string(digit), "", "", "", "", "", "", "", ""}));
      ASSERT_EQ(converted.status, 0) << converted.err;
    }
  }
  static void TearDownTestSuite() {
    for (TempDir*& dir : sources_) delete dir;
  }

  void use(LibrarySource source) {
    const TempDir& from = *sources_[source == LibrarySource::demo ? 0 : 1];
    write_file(dir / "KRSXLIB.HED", read_file(from / "KRSXLIB.HED"));
    for (int library = 1; library <= 16; ++library) {
      write_file(dir / library::file_name(library), read_file(from / library::file_name(library)));
    }
  }
  RunResult maker(const std::string& answers, const std::vector<std::string>& args) {
    return run_in(dir.path(), KRSXMAK_PATH, answers, args);
  }
  RunResult tool(const std::vector<std::string>& args) {
    return run_in(dir.path(), KRSXTOOL_PATH, "", args);
  }
  std::string file(const std::string& name) { return read_file(dir / name); }
  bool has(const std::string& name) { return std::filesystem::exists(dir / name); }

  static TempDir* sources_[2];
  TempDir dir;
};

TempDir* CoursePlans::sources_[2] = {};

TEST_F(CoursePlans, SeriesMadeWithAPlanAreBuiltAgainAndRecoveredByteForByte) {
  struct Case {
    const char* what;
    LibrarySource source;
    std::string answers;
    std::vector<std::string> args;
    bool chain_marks;  // skipped mirrored pieces turn the 137/140 chain: the plan must say so
  } cases[] = {
      {"demo, every first offer",
       LibrarySource::demo,
       manual_answers({"Y"}),
       {"--plan", "my.plan"},
       false},
      {"demo, the fourth offer",
       LibrarySource::demo,
       manual_answers({"N", "N", "N", "Y"}),
       {"--plan=my.plan"},
       true},
      {"demo, AUTO",
       LibrarySource::demo,
       auto_answers(),
       {"--plan", "my.plan", "--seed", "7"},
       false},
      {"library maker, the second offer",
       LibrarySource::library_maker,
       manual_answers({"", "Y"}),
       {"--plan", "my.plan"},
       false},
      {"library maker, AUTO",
       LibrarySource::library_maker,
       auto_answers(),
       {"--seed=99", "--plan", "my.plan"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : file_names(dir.path())) std::filesystem::remove(dir / name);
    use(c.source);
    const RunResult made = maker(c.answers, c.args);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(has("my.plan"));
    EXPECT_FALSE(has("my.plan.part"));
    const std::string plan_text = file("my.plan");
    ASSERT_TRUE(plan::read(plan_text).sound()) << plan_text;
    EXPECT_EQ(course_lines(plan_text).size(), 8u);
    if (c.chain_marks) {
      EXPECT_THAT(plan_text, HasSubstr("R=14"));
    }

    const RunResult built = tool({"build", "my.plan", "-o", "rebuilt.mak"});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(built.out, "rebuilt.mak: " + std::to_string(file("KRSX.MAK").size()) +
                             " bytes, the eight courses of my.plan\n");
    EXPECT_TRUE(file("rebuilt.mak") == file("KRSX.MAK"));

    const RunResult recovered = tool({"plan", "KRSX.MAK"});
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(course_lines(recovered.out), course_lines(plan_text));

    const RunResult drawn = tool({"render", "my.plan", ".", "-o", "plan.png"});
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    ASSERT_EQ(tool({"render", "KRSX.MAK", "-o", "series.png"}).status, 0);
    EXPECT_TRUE(file("plan.png") == file("series.png"));
  }
}

TEST_F(CoursePlans, RecoveryNamesWhatMatchesNoPieceAndWhatMatchesSeveral) {
  use(LibrarySource::demo);
  ASSERT_EQ(maker(auto_answers(), {"--plan", "my.plan", "--seed", "5"}).status, 0);
  const plan::Reading made = plan::read(file("my.plan"));
  ASSERT_TRUE(made.sound());
  const plan::Piece third = made.series[0][2];  // course 1, position 3

  // A copy of its library under another number: the first in library order is taken.
  TempDir twin;
  for (const std::string& name : file_names(dir.path())) write_file(twin / name, file(name));
  write_file(twin / "KRSXLIB.M20", file(library::file_name(third.library)));
  const RunResult doubled =
      run_in(dir.path(), KRSXTOOL_PATH, "", {"plan", "KRSX.MAK", twin.path().string()});
  EXPECT_EQ(doubled.status, 0) << doubled.err;
  EXPECT_EQ(course_lines(doubled.out), course_lines(file("my.plan")));
  plan::Piece copy = third;
  copy.library = 20;
  EXPECT_THAT(doubled.out, HasSubstr("# course 1, position 3: " + plan::label(third) +
                                     " is taken; " + plan::label(copy) + " matches as well\n"));

  // Without that library, nothing matches where its pieces stand.
  std::filesystem::remove(twin / "KRSXLIB.M20");
  std::filesystem::remove(twin / library::file_name(third.library));
  const RunResult lost =
      run_in(dir.path(), KRSXTOOL_PATH, "", {"plan", "KRSX.MAK", twin.path().string()});
  EXPECT_EQ(lost.status, 1);
  EXPECT_THAT(lines_of(lost.err),
              ::testing::Contains(
                  "KRSX.MAK: course 1, position 3: no library piece matches rows 101 to 150"));
  EXPECT_THAT(lost.out, HasSubstr("# course 1: " + plan::label(made.series[0][0]) + " " +
                                  plan::label(made.series[0][1]) + " ? "));
}

TEST_F(CoursePlans, TheSameSeedGivesTheSameSeries) {
  use(LibrarySource::library_maker);
  std::optional<std::string> first;
  for (const char* seed : {"2024", "2024", "2025"}) {
    std::filesystem::remove(dir / "KRSX.MAK");
    const RunResult made = maker(auto_answers(), {"--seed", seed});
    ASSERT_EQ(made.status, 0) << made.err;
    if (!first) {
      first = file("KRSX.MAK");
    } else if (std::string(seed) == "2024") {
      EXPECT_TRUE(file("KRSX.MAK") == *first);
    } else {
      EXPECT_FALSE(file("KRSX.MAK") == *first);
    }
  }
  EXPECT_EQ(file_names(dir.path()).size(), 18u);  // KRSX.MAK beside the set, no plan
}

TEST_F(CoursePlans, EditedPlansAreRefusedWithTheirPlaceAndNothingIsWritten) {
  use(LibrarySource::demo);
  ASSERT_EQ(maker(manual_answers({"Y"}), {"--plan", "my.plan"}).status, 0);
  write_file(dir / "KRSX.MAK", "an earlier series");
  std::vector<std::string> lines = course_lines(file("my.plan"));
  ASSERT_EQ(lines.size(), 8u);

  // A middle piece of course 3 whose entry code meets no lane of the exit before it.
  const plan::Reading reading = plan::read(file("my.plan"));
  const plan::Piece before = reading.series[2][3];
  auto used_code = [&](const plan::Piece& piece, bool exit) {
    const std::string bytes = file(library::file_name(piece.library));
    const std::string line = bytes.substr(library::header_line_position(piece.piece) - 1, 27);
    std::string code = exit ? library::exit_code(line) : library::entry_code(line);
    return piece.reversed ? library::reverse_code(code) : code;
  };
  std::optional<plan::Piece> misfit;
  for (int library = 1; library <= 16 && !misfit; ++library) {
    for (int piece = 1; piece <= 8 && !misfit; ++piece) {
      const plan::Piece candidate{library, piece, false, plan::Chain::carried};
      if (!library::codes_connect(used_code(before, true), used_code(candidate, false)))
        misfit = candidate;
    }
  }
  ASSERT_TRUE(misfit);
  plan::Course misfit_course = reading.series[2];
  misfit_course[4] = *misfit;
  // Which piece follows the misfit is all one: only the first fault of the position is asked for.
  const std::string misfit_fault = "misfit.plan: course 3, position 5: " + plan::label(*misfit) +
                                   " does not connect to " + plan::label(before) + " (exit " +
                                   used_code(before, true) + ", entry " +
                                   used_code(*misfit, false) + ")";

  std::vector<std::string> missing = lines;
  missing[1] =
      "course 2: M17-0" + missing[1].substr(missing[1].find(' ', std::string("course 2: ").size()));
  std::vector<std::string> malformed = lines;
  malformed[2] = "course 3 M05-0";

  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string fault;
  } cases[] = {
      {"misfit.plan",
       {lines[0], lines[1], plan::course_line(3, misfit_course), lines[3], lines[4], lines[5],
        lines[6], lines[7]},
       misfit_fault},
      {"missing.plan", missing, "KRSXLIB.M17: missing; course 2, position 1 takes M17-0 from it"},
      {"malformed.plan", malformed,
       "malformed.plan: line 3: \"course 3 M05-0\" is not a course line: a line reads course N: "
       "and ten pieces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const std::string& line : c.lines) text += line + "\n";
    write_file(dir / c.name, text);
    const std::vector<std::string> before_names = file_names(dir.path());
    const RunResult built = tool({"build", c.name});
    EXPECT_EQ(built.status, 1);
    EXPECT_THAT(lines_of(built.err), ::testing::Contains(c.fault)) << built.err;
    EXPECT_THAT(built.err, ::testing::EndsWith(": nothing written\n"));
    EXPECT_EQ(built.out, "");
    EXPECT_EQ(file("KRSX.MAK"), "an earlier series");
    EXPECT_EQ(file_names(dir.path()), before_names);

    const RunResult json = tool({"build", "--json", c.name, ".", "-o", "other.mak"});
    EXPECT_EQ(json.status, 1);
    EXPECT_THAT(json.out, HasSubstr("\"written\": false"));
    EXPECT_THAT(lines_of(json.err), ::testing::Contains(c.fault));
    EXPECT_FALSE(has("other.mak"));
  }
  EXPECT_EQ(tool({"render", "missing.plan", "-o", "x.png"}).status, 1);
  EXPECT_FALSE(has("x.png"));

  const RunResult json = tool({"build", "--json", "my.plan", ".", "-o", "other.mak"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_THAT(json.out, HasSubstr("\"written\": true"));
  EXPECT_THAT(json.out, HasSubstr("\"sound\": true"));
  EXPECT_EQ(json.err, "");
}

// A file of another kind given where the plan belongs (an easy mix-up of build and plan), or
// where the series belongs, is named in one line with the command that takes it, not read as
// lines of text or as a damaged series.
TEST_F(CoursePlans, AFileOfAnotherKindIsNamedWithTheCommandThatTakesIt) {
  use(LibrarySource::demo);
  ASSERT_EQ(maker(auto_answers(), {}).status, 0);
  ASSERT_EQ(tool({"render", "KRSXLIB.M01", "-o", "m01.png"}).status, 0);
  const std::string series = file("KRSX.MAK");
  struct Case {
    const char* name;
    std::string fault;
  } cases[] = {
      {"KRSX.MAK",
       "KRSX.MAK: not a course plan but a series data file: krsxtool plan KRSX.MAK gives its plan, "
       "krsxtool info KRSX.MAK what it holds"},
      {"KRSXLIB.HED",
       "KRSXLIB.HED: not a course plan but the header file of a library file set: "
       "krsxtool info KRSXLIB.HED tells what it holds"},
      {"KRSXLIB.M01",
       "KRSXLIB.M01: not a course plan but a library file: krsxtool info KRSXLIB.M01 and "
       "krsxtool render KRSXLIB.M01 -o OUT.png show its pieces"},
      {"m01.png", "m01.png: not a course plan: it is not text (byte 26 at offset 6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult built = tool({"build", c.name, ".", "-o", "again.mak"});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, c.fault + "\n1 fault: nothing written\n");
    EXPECT_EQ(built.out, "");
    EXPECT_FALSE(has("again.mak"));
  }
  EXPECT_EQ(file("KRSX.MAK"), series);

  // The other way round: what is given to plan where the series belongs.
  ASSERT_EQ(maker(auto_answers(), {"--plan", "my.plan"}).status, 0);
  const Case others[] = {
      {"my.plan",
       "my.plan: not a series data file but a course plan: krsxtool build my.plan makes its "
       "series"},
      {"KRSXLIB.HED",
       "KRSXLIB.HED: not a series data file but the header file of a library file set, which "
       "holds no courses"},
      {"KRSXLIB.M01",
       "KRSXLIB.M01: not a series data file but a library file: krsxtool info KRSXLIB.M01 shows "
       "its pieces"},
      {"m01.png", "m01.png: not a series data file: it holds no section marker"},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.name);
    const RunResult recovered = tool({"plan", c.name});
    EXPECT_EQ(recovered.status, 1);
    EXPECT_EQ(recovered.out, "");
    EXPECT_EQ(recovered.err, c.fault + "\n");
  }
}

// The lines of a document's text that begin with `start`, that prefix taken off.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(text)) {
    if (line.starts_with(start)) found.push_back(line.substr(start.size()));
  }
  return found;
}

// The words of a command line up to its comment.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The sed expression of a line "sed -i 'EXPRESSION' my.plan ...".
std::string sed_expression(const std::string& line) {
  const std::size_t open = line.find('\'');
  return line.substr(open + 1, line.find('\'', open + 1) - open - 1);
}

// The course-plan examples of the README and docs/plans.md, run as written on the demo's library
// files: the seeded run gives the plan they show, each sed edit changes it, and the build says
// what the page says.
TEST_F(CoursePlans, TheDocumentedEditsWorkAsWritten) {
  const std::string readme = read_file(std::filesystem::path(KRSX_SOURCE_DIR) / "README.md");
  const std::string page = read_file(std::filesystem::path(KRSX_SOURCE_DIR) / "docs" / "plans.md");
  struct Document {
    const char* name;
    std::vector<std::string> maker_lines;
    std::vector<std::string> sed_lines;
  } documents[] = {
      {"README.md", lines_starting(readme, "KRSXMAK --plan"), lines_starting(readme, "sed -i ")},
      {"docs/plans.md", lines_starting(page, "$ KRSXMAK --plan"),
       lines_starting(page, "$ sed -i ")},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.name);
    ASSERT_EQ(document.maker_lines.size(), 1u);
    ASSERT_FALSE(document.sed_lines.empty());
    for (const std::string& name : file_names(dir.path())) std::filesystem::remove(dir / name);
    use(LibrarySource::demo);
    std::vector<std::string> args = words_of("--plan" + document.maker_lines.front());
    ASSERT_EQ(maker(auto_answers(), args).status, 0);
    // The plan as docs/plans.md shows it after "$ cat my.plan".
    const std::size_t shown_plan = page.find("$ cat my.plan\n");
    ASSERT_NE(shown_plan, std::string::npos);
    const std::vector<std::string> shown_courses =
        course_lines(page.substr(shown_plan, page.find("```", shown_plan) - shown_plan));
    ASSERT_FALSE(shown_courses.empty());
    for (const std::string& course : shown_courses) {
      EXPECT_THAT(course_lines(file("my.plan")), ::testing::Contains(course));
    }
    for (const std::string& sed : document.sed_lines) {
      SCOPED_TRACE(sed);
      const std::string before = file("my.plan");
      const RunResult edited =
          run_in(dir.path(), "/bin/sed", "", {"-i", sed_expression(sed), "my.plan"});
      ASSERT_EQ(edited.status, 0) << edited.err;
      EXPECT_NE(file("my.plan"), before) << "the edit changes nothing";
      const RunResult built = tool({"build", "my.plan"});
      // docs/plans.md shows what the build says after each edit, as a terminal shows it: the
      // lines up to the next command or the end of the example (the faults and their count on
      // standard error, the series written on standard output).
      if (std::string(document.name) == "README.md") {
        EXPECT_EQ(built.status, 0) << built.out;
        continue;
      }
      const std::size_t shown = page.find("$ krsxtool build my.plan\n", page.find(sed));
      ASSERT_NE(shown, std::string::npos);
      const std::size_t from = page.find('\n', shown) + 1;
      const std::string expected = page.substr(from, page.find("```", from) - from);
      EXPECT_EQ(built.err + built.out, expected);
    }
  }
}

TEST_F(CoursePlans, ARunThatDoesNotFinishLeavesNoPlan) {
  use(LibrarySource::demo);
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    int status;
  } cases[] = {
      {"QUIT in the search", {"16", "Y", "Y", "N", "Q", "Y"}, 0},
      {"the input ends in course 2", {"16", "Y", "A", "Y"}, 1},
      {"Q at the output check", {"16", "Q"}, 0},
  };
  for (const Case& c : cases) {
    const RunResult run = maker(answer_lines(c.answers), {"--plan", "new.plan"});
    EXPECT_EQ(run.status, c.status) << c.what << run.err;
    EXPECT_FALSE(has("new.plan")) << c.what;
    EXPECT_FALSE(has("new.plan.part")) << c.what;
  }
  // A plan of an earlier series is only replaced by the plan of a finished one.
  write_file(dir / "old.plan", "# an earlier plan\n");
  EXPECT_EQ(maker(answer_lines({"16", "Y", "Y", "N", "Q", "Y"}), {"--plan", "old.plan"}).status, 0);
  EXPECT_EQ(file("old.plan"), "# an earlier plan\n");
}

TEST_F(CoursePlans, OnlyTheCourseMakerTakesThePlanOptions) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--plan", "x.plan"}, {"--seed=3"}, {"--plan=x.plan"}}) {
    const RunResult run = run_in(dir.path(), KRSXLIB_PATH, "", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("unknown option '" + args[0] + "'"));
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--plan"},
                                               {"--seed", "x"},
                                               {"--seed=4294967296"},
                                               {"--display", "fancy"}}) {
    const RunResult run = maker("", args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_THAT(run.err, HasSubstr(args[0].substr(0, args[0].find('=')))) << run.err;
  }
  EXPECT_TRUE(file_names(dir.path()).empty());
  const RunResult plain = maker("0\n", {"--display", "plain", "--seed", "1"});
  EXPECT_EQ(plain.status, 0) << plain.err;
}

}  // namespace
}  // namespace krsx::test

#endif
