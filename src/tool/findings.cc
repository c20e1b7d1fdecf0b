/*
 * Writes the places of findings as text and turns findings into report lines. offset_of reads back
 * what offset_place wrote, so the two must keep the same prefix.
 */
#include "tool/findings.h"

namespace krsx::tool {

std::string offset_place(std::size_t offset) { return "offset " + std::to_string(offset); }

std::string course_place(int course) { return "course " + std::to_string(course); }

std::string row_place(int course, int row) {
  return "course " + std::to_string(course) + ", row " + std::to_string(row);
}

std::optional<std::size_t> offset_of(const Finding& finding) {
  constexpr std::string_view prefix = "offset ";
  if (!finding.place.starts_with(prefix)) return std::nullopt;
  std::string_view digits = std::string_view(finding.place).substr(prefix.size());
  // The digits must fill the rest of the place: "offset 1234" gives 1234, "offset 12x" nothing.
  // This also keeps stoull from throwing on text that is no number.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return static_cast<std::size_t>(std::stoull(std::string(digits)));
}

std::string format_finding(const std::string& file, const Finding& finding) {
  return file + ": " + finding.place + ": " + finding.what;
}

std::vector<std::string> problem_lines(const std::string& file, const Findings& findings) {
  std::vector<std::string> lines;
  for (const Finding& problem : findings.problems) lines.push_back(format_finding(file, problem));
  // With 130 problems, 100 lines are followed by "and 30 more problems".
  if (findings.more_problems > 0)
    lines.push_back(file + ": and " + std::to_string(findings.more_problems) + " more problems");
  return lines;
}

}  // namespace krsx::tool
