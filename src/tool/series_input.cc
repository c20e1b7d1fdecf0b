/*
 * Passes a file's bytes on only when nothing marks them as another kind of file. The path does
 * double duty: it opens each error and stands in the command that a refusal suggests.
 */
#include "tool/series_input.h"

#include "tool/file_report.h"
#include "tool/input_files.h"
#include "tool/plan_files.h"

namespace krsx::tool {

std::optional<std::string> not_a_series(std::string_view bytes, const std::string& shown) {
  // A plan given where the series belongs is an easy mix-up with build.
  if (looks_like_plan(bytes)) {
    return "not a series data file but a course plan: krsxtool build " + shown +
           " makes its series";
  }
  // Only bytes that do not look like a plan get here, so the plan answer wins over whatever
  // kind_of would say of them.
  switch (kind_of(bytes)) {
    case FileKind::series: return std::nullopt;
    case FileKind::header:
      return "not a series data file but the header file of a library file set, which holds no "
             "courses";
    case FileKind::library:
      return "not a series data file but a library file: krsxtool info " + shown +
             " shows its pieces";
    default: return "not a series data file: it holds no section marker";
  }
}

Result<std::string> read_series(const std::string& path) {
  Result<std::string> bytes = read_input(path, InputKind::series);
  if (!bytes) return Error{path + ": " + bytes.message()};
  // A value here is the reason to refuse; nullopt lets the bytes through.
  if (std::optional<std::string> other_kind = not_a_series(*bytes, path))
    return Error{path + ": " + *other_kind};
  return bytes;
}

}  // namespace krsx::tool
