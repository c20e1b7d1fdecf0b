/*
 * Runs answer_field over a table of typed lines, where nullopt marks a line that must be refused.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <optional>

namespace krsx {
namespace {

TEST(AnswerField, TakesOneFieldByTheLineRules) {
  struct Case {
    const char* line;
    std::optional<std::string> answer;
  };
  // Blanks after a closing quote are ignored, but a lone trailing comma is enough to refuse a
  // line: "a," leaves "," after the field.
  const Case cases[] = {
      {"", ""},
      {"y", "y"},
      {" y ", "y"},
      {"   Q", "Q"},
      {"\"  quoted, text \"", "  quoted, text "},
      {"\"open quote", "open quote"},
      {"\"done\"  ", "done"},
      {"\"done\"x", std::nullopt},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {" 5abc ", "5abc"},
      {"\x83\x52\x81\x5b\x83\x58", "\x83\x52\x81\x5b\x83\x58"},
      {"\x81\x40"
       "a",
       "\x81\x40"
       "a"},  // a full-width blank is part of the answer
  };
  for (const auto& c : cases) EXPECT_EQ(answer_field(c.line), c.answer) << '[' << c.line << ']';
}

}  // namespace
}  // namespace krsx
