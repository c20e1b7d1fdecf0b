// The library maker's report of a course that cannot be converted, as a user sees it in a
// terminal: it stays whole while later courses are asked for, and the end message never lands on
// it.
#include <gtest/gtest.h>

#include <string>

#include "generator/damage.h"
#include "testing/library_expect.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

const std::string kCoursePrompt = "(YES= ANY /Next= N/ QUIT= Q)? ";

TEST(LibraryMakerReport, StaysReadableAndIsNeverOverwritten) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  struct Case {
    const char* damage;
    const char* report;
  };
  const Case cases[] = {{"missing=md4", "    コース　４ は変換できません: krsx.md4 がありません"},
                        {"missing=md8", "    コース　８ は変換できません: krsx.md8 がありません"},
                        {"missing=vd8", "    コース　８ は変換できません: krsx.vd8 がありません"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    generator::Damage damage;
    ASSERT_TRUE(generator::add_damage(damage, c.damage));
    GeneratedSeries series(4, damage);
    TempDir dir;
    write_file(dir / "KRSX.LB0", series.file.bytes);
    PtyScreen screen(dir.path(), KRSXLIB_PATH);
    ASSERT_TRUE(screen.wait_for_prompt("(0-9,QUIT= Q)? ")) << screen.dump();
    screen.type_line("0");
    for (int course = 1; course <= 8; ++course) {
      ASSERT_TRUE(screen.wait_for_prompt(kCoursePrompt)) << course << screen.dump();
      screen.type_line("");
    }
    ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 0);
    int reports = 0, ends = 0;
    for (int row = 1; row <= 25; ++row) {
      std::string text = screen.row_text(row);
      reports += text == c.report;
      ends += text == "    終了しました。";
      // Neither text shares its row with anything else.
      if (text.find("終了しました") != std::string::npos) {
        EXPECT_EQ(text, "    終了しました。");
      }
      if (text.find("変換できません") != std::string::npos) {
        EXPECT_EQ(text, c.report);
      }
    }
    EXPECT_EQ(reports, 1) << screen.dump();
    EXPECT_EQ(ends, 1) << screen.dump();
  }
}

}  // namespace
}  // namespace krsx::test
