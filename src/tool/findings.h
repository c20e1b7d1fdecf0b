// What a check found in one file: problems, which make the file unfit and the program end with
// status 1, and notes, which describe something unusual that readers tolerate. Each carries the
// place where a player or a script finds it: an offset into the file, or a course and row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/printable.h"

namespace krsx::tool {

struct Finding {
  std::string place;  // "offset 1234" or "course 1, row 50"
  std::string what;
};

// "offset 1234"
std::string offset_place(std::size_t offset);
// "course 3"
std::string course_place(int course);
// "course 3, row 50"
std::string row_place(int course, int row);

struct Findings {
  std::vector<Finding> problems;
  std::vector<Finding> notes;

  void problem(std::string place, std::string what) { problems.push_back({std::move(place), std::move(what)}); }
  void note(std::string place, std::string what) { notes.push_back({std::move(place), std::move(what)}); }
  bool sound() const { return problems.empty(); }
};

// The offset of a finding placed by offset_place(), or nothing.
std::optional<std::size_t> offset_of(const Finding& finding);

// "FILE: offset 1234: what is wrong"
std::string format_finding(const std::string& file, const Finding& finding);


}  // namespace krsx::tool
