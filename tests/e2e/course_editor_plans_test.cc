// The course editor against the real programs: a series that KRSXMAK made (its chain marks
// included) opened in the editor, edited, and built; the editor's plan built again by krsxtool
// build, byte for byte, and a broken connection named by both alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "editor/course_editor.h"
#include "formats/library.h"
#include "testing/process.h"

#ifdef KRSXTOOL_PATH

namespace krsx::test {
namespace {

using ::testing::HasSubstr;

std::map<std::string, std::string> files_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : file_names(folder)) files[name] = read_file(folder / name);
  return files;
}

// Every position answered N three times, then Y: skipped mirrored pieces turn the 137/140
// chain, so the series needs chain marks in its plan.
std::string fourth_offer_answers() {
  std::vector<std::string> answers = {"16", "Y"};
  for (int position = 0; position < 80; ++position)
    answers.insert(answers.end(), {"N", "N", "N", "Y"});
  answers.push_back("");
  return answer_lines(answers);
}

TEST(CourseEditorPlans, ASeriesOfTheCourseMakerIsOpenedEditedAndBuiltAsKrsxtoolBuildsItsPlan) {
  TempDir dir;
  ASSERT_EQ(run_in(dir.path(), KRSXTOOL_PATH, "", {"demo", "--libraries", "."}).status, 0);
  const RunResult made =
      run_in(dir.path(), KRSXMAK_PATH, fourth_offer_answers(), {"--plan", "maker.plan"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string series = read_file(dir / "KRSX.MAK");

  editor::CourseEditor editor;
  ASSERT_TRUE(editor.open(files_of(dir.path())));
  Result<std::string> notes = editor.open_series(series, "KRSX.MAK");
  ASSERT_TRUE(notes) << notes.message();
  EXPECT_THAT(editor.plan(), HasSubstr("R=14"));
  ASSERT_TRUE(editor.sound());
  EXPECT_TRUE(*editor.build() == series);

  // One piece changed in the middle of course 2 to another that fits there and before the next.
  Result<std::vector<editor::Offer>> offers = editor.offered(2, 5);
  ASSERT_TRUE(offers);
  const plan::Piece old_piece = *editor.draft()[1][4];
  bool changed = false;
  for (const editor::Offer& offer : *offers) {
    if (offer.piece == old_piece || offer.dead_end) continue;
    ASSERT_TRUE(editor.choose(2, 5, plan::label(offer.piece)));
    if (editor.sound()) {
      changed = true;
      break;
    }
    ASSERT_TRUE(editor.undo());
  }
  ASSERT_TRUE(changed) << "no other piece fits at course 2, position 5";
  write_file(dir / "edited.plan", editor.plan());
  const RunResult built =
      run_in(dir.path(), KRSXTOOL_PATH, "", {"build", "edited.plan", "-o", "edited.mak"});
  ASSERT_EQ(built.status, 0) << built.out;
  Result<std::string> bytes = editor.build();
  ASSERT_TRUE(bytes) << bytes.message();
  EXPECT_TRUE(*bytes == read_file(dir / "edited.mak"));
  EXPECT_FALSE(*bytes == series);

  // A piece at course 3, position 4 that leaves by other lanes than position 5 enters: position 5
  // is marked with the reason krsxtool build gives, and kept.
  const plan::Piece fifth = *editor.draft()[2][4];
  bool broke = false;
  const Result<std::vector<editor::Offer>> at_fourth = editor.offered(3, 4);
  for (const editor::Offer& offer : *at_fourth) {
    ASSERT_TRUE(editor.choose(3, 4, plan::label(offer.piece)));
    if (editor.state(3, 5).kind == editor::PositionState::Kind::broken) {
      broke = true;
      break;
    }
  }
  ASSERT_TRUE(broke) << "every piece offered at course 3, position 4 connects to "
                     << plan::label(fifth);
  EXPECT_EQ(editor.draft()[2][4], fifth);
  write_file(dir / "broken.plan", editor.plan());
  const RunResult refused =
      run_in(dir.path(), KRSXTOOL_PATH, "", {"build", "broken.plan", "-o", "broken.mak"});
  EXPECT_EQ(refused.status, 1);
  ASSERT_EQ(editor.state(3, 5).reasons.size(), 1u);
  EXPECT_EQ(refused.err,
            "broken.plan: " + editor.state(3, 5).reasons[0] + "\n1 fault: nothing written\n");
  EXPECT_EQ(editor.build().message(), editor.state(3, 5).reasons[0]);
}

}  // namespace
}  // namespace krsx::test

#endif  // KRSXTOOL_PATH
