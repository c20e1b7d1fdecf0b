// Names for the cases of parameterised tests, so that each ctest line reads like
// "Rows/LaneCodeTest.Code/AllLanesOpen" and is the same in every run: without a name generator
// GoogleTest names a case it cannot print by a dump of its bytes, pointers included.
//
//   INSTANTIATE_TEST_SUITE_P(Rows, LaneCodeTest, ::testing::Values(...), test::CaseName());
//   INSTANTIATE_TEST_SUITE_P(Codes, CodeTest, ::testing::Values(...),
//                            test::named_by([](const CodeCase& c) { return c.code; }));
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace krsx::test {

// A text as a test name: letters and digits stay, every other run of characters becomes one
// underscore ("truncate=md2:100" gives "truncate_md2_100").
inline std::string test_name_of(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "unnamed" : name;
}

// Names each case by its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return test_name_of(info.param.name);
  }
};

// Names each case by what text_of gives for it.
template <typename TextOf>
auto named_by(TextOf text_of) {
  return [text_of](const auto& info) { return test_name_of(std::string(text_of(info.param))); };
}

}  // namespace krsx::test
