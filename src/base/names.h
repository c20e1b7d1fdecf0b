// File names as the old system matched them: without regard to the case of ASCII letters.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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

// The name with its ASCII letters in upper case, the form the old system shows.
inline std::string upper_case_name(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// What to tell the user when a name was used and others differ from it only in case: the
// programs and krsxtool take the same one of them, and say which.
inline std::string case_twins_note(const std::string& used, const std::vector<std::string>& others,
                                   bool written) {
  std::string list;
  for (const std::string& other : others) list += (list.empty() ? "" : ", ") + other;
  return used + (written ? " was written; " : " was read; ") + list +
         (others.size() == 1 ? " is" : " are") + " there too, differing only in case, and " +
         (others.size() == 1 ? "was" : "were") + " left alone";
}

}  // namespace krsx
