// The answer-field rules of a typed line: leading blanks are skipped; a field that begins with a
// double quote runs to the next double quote; any other field runs to the first comma or the end
// of the line and loses its trailing blanks. A line with more after the field is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krsx {

// The notice with which a refused line is asked again.
inline constexpr std::string_view kRedoNotice = "?Redo from start";

// The answer of a line; nullopt when the line must be refused.
std::optional<std::string> answer_field(std::string_view line);

}  // namespace krsx
