// File names as the old system matched them: without regard to the case of ASCII letters.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace krsx {

inline bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The name with its ASCII letters in lower case: names that are the same name to the old system
// have the same form.
inline std::string lower_case_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace krsx
