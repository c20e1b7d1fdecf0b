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

// A file can hold as many faults as it has bytes; this many of each kind are listed, the rest
// only counted, so that a report stays readable and small.
inline constexpr std::size_t kMostFindingsListed = 100;

struct Findings {
  std::vector<Finding> problems;
  std::vector<Finding> notes;
  std::size_t more_problems = 0;  // found after the first kMostFindingsListed
  std::size_t more_notes = 0;

  void problem(std::string place, std::string what) {
    if (problems.size() < kMostFindingsListed) {
      problems.push_back({std::move(place), std::move(what)});
    } else {
      ++more_problems;
    }
  }
  void note(std::string place, std::string what) {
    if (notes.size() < kMostFindingsListed) {
      notes.push_back({std::move(place), std::move(what)});
    } else {
      ++more_notes;
    }
  }
  bool sound() const { return problems.empty(); }
  std::size_t problem_count() const { return problems.size() + more_problems; }
};

// The offset of a finding placed by offset_place(), or nothing.
std::optional<std::size_t> offset_of(const Finding& finding);

// "FILE: offset 1234: what is wrong"
std::string format_finding(const std::string& file, const Finding& finding);
// The problems of a file, one line each, then "FILE: and N more problems" for those only counted.
std::vector<std::string> problem_lines(const std::string& file, const Findings& findings);

}  // namespace krsx::tool
