#include "console/line_input.h"

namespace krsx {

std::optional<std::string> answer_field(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string_view rest = line.substr(i);
  std::string field;
  std::string_view after;
  if (!rest.empty() && rest[0] == '"') {
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::string(rest.substr(1));
    field = std::string(rest.substr(1, close - 1));
    after = rest.substr(close + 1);
    while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
  } else {
    // Shift-JIS trail bytes never take the values of a comma or a blank, so bytes can be
    // scanned one at a time.
    std::size_t comma = rest.find(',');
    field = std::string(rest.substr(0, comma));
    while (!field.empty() && field.back() == ' ') field.pop_back();
    after = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma);
  }
  if (!after.empty()) return std::nullopt;
  return field;
}

}  // namespace krsx
