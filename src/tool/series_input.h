// A series data file given where a series belongs (krsxtool plan, the course editor's series):
// its bytes, or why they are none, with the command that takes the file for what it is when it
// is plainly something else (a course plan, the header file of a library file set, a library
// file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace krsx::tool {

// Why bytes are no series data file, naming the file as `shown` in the command it suggests;
// nothing for a series data file.
std::optional<std::string> not_a_series(std::string_view bytes, const std::string& shown);

// The whole series data file at path, or an error "PATH: why not" (it cannot be read, it is too
// large for a series, it is something else).
Result<std::string> read_series(const std::string& path);

}  // namespace krsx::tool
