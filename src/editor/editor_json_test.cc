/*
 * Takes one EditorJson through a whole session, each step resting on the state left by those
 * before: a refusal with no libraries, then open, one choice, a refused build, a fill, a build
 * that succeeds and a picture. Many expected strings include line breaks and indentation, so a
 * change to the JSON layout fails them too.
 */
#include "editor/editor_json.h"

#include <gtest/gtest.h>

#include "formats/library.h"
#include "tool/library_builder.h"

namespace krsx::editor {
namespace {

// Only stores the files; json.open() must follow before the editor has libraries.
void put_demo_set(EditorJson& json) {
  tool::LibrarySet set = tool::build_library_set(generator::make_series(1));
  json.put_file("KRSXLIB.HED", set.header_file);
  for (int course = 1; course <= 8; ++course)
    json.put_file(library::file_name(course), set.libraries[course - 1]);
}

TEST(EditorJson, AnswersWhatTheEditorGivesOrRefusesWithItsReason) {
  EditorJson json;
  EXPECT_EQ(json.offered(1, 1),
            "{\n  \"ok\": false,\n  \"error\": \"no library file set is open: open one first, or "
            "the demo set\"\n}\n");
  put_demo_set(json);
  EXPECT_NE(json.open().find(
                "\"summary\": \"KRSXLIB.HED and 8 library files (KRSXLIB.M01 to KRSXLIB.M08)\""),
            std::string::npos);
  const std::string offers = json.offered(1, 1);
  EXPECT_NE(offers.find("{\n      \"label\": \"M01-0\",\n      \"entry\": \"000\",\n"),
            std::string::npos)
      << offers;
  EXPECT_NE(offers.find("\"reason\": \"\""), std::string::npos);
  EXPECT_EQ(json.choose(1, 1, "M01-0"), "{\n  \"ok\": true\n}\n");
  const std::string state = json.state();
  EXPECT_NE(state.find("{\n        \"label\": \"M01-0\",\n        \"state\": \"fits\",\n        "
                       "\"reasons\": []\n      },\n"
                       "      {\n        \"label\": null,\n        \"state\": \"empty\""),
            std::string::npos)
      << state;
  // Only position 1 is chosen so far, so the build is refused and leaves no bytes.
  EXPECT_NE(json.build().find("\"error\": \"course 1 is unfinished: positions 2, 3"),
            std::string::npos);
  EXPECT_TRUE(json.series_bytes().empty());
  // Eight courses of ten positions less the one chosen: 80 - 1 = 79, so no gap was left stuck.
  EXPECT_NE(json.fill(3).find("\"report\": \"79 positions filled with seed 3\""),
            std::string::npos);
  EXPECT_NE(json.build().find("\"size\": "), std::string::npos);
  EXPECT_FALSE(json.series_bytes().empty());
  const Image& picture = json.piece_picture(1, 1, "M01-0", 2);
  EXPECT_EQ(rgba_of(picture).size(), static_cast<std::size_t>(50 * 100 * 4));
  // Byte 3 is the first pixel's alpha; the char literal matches even where char is signed.
  EXPECT_EQ(rgba_of(picture)[3], '\xFF');
}

}  // namespace
}  // namespace krsx::editor
