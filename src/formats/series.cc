/*
 * Builds section names, recognises seven-byte section markers, and converts a data length to and
 * from its two bytes; nothing here keeps state, and the forward search relies on the test at a
 * single offset.
 */
#include "formats/series.h"

#include <array>

namespace krsx::series {

namespace {

constexpr std::string_view kMarkerStem = "krsx.";
constexpr std::array<std::string_view, 4> kMarkerEndings = {"md", "vd", "bg", "lg"};

}  // namespace

std::string section_name(GridKind kind, int course) {
  std::string name = kind == GridKind::map ? "krsx.md" : "krsx.vd";
  name += std::to_string(course);
  return name;
}

bool is_section_marker(std::string_view text, std::size_t at) {
  // The offset is compared first, since the unsigned subtraction would wrap for an offset past the
  // end.
  if (at > text.size() || text.size() - at < static_cast<std::size_t>(kMarkerBytes)) return false;
  if (text.substr(at, kMarkerStem.size()) != kMarkerStem) return false;
  std::string_view ending = text.substr(at + kMarkerStem.size(), 2);
  for (std::string_view known : kMarkerEndings) {
    if (ending == known) return true;
  }
  return false;
}

std::size_t find_section_marker(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find(kMarkerStem, from); at != std::string_view::npos;
       at = text.find(kMarkerStem, at + 1)) {
    if (is_section_marker(text, at)) return at;
  }
  return std::string_view::npos;
}

// A count of 700 gives the bytes 188 and 2, as 700 = 2 * 256 + 188; from 65536 on, the higher part
// is lost.
std::string length_field(std::uint32_t count) {
  std::string field(2, '\0');
  field[0] = static_cast<char>(count % 256);
  field[1] = static_cast<char>((count / 256) % 256);
  return field;
}

// A missing byte counts as 0, and bytes after the second are ignored.
std::uint32_t read_length_field(std::string_view two_bytes) {
  std::uint32_t low = two_bytes.size() > 0 ? static_cast<std::uint8_t>(two_bytes[0]) : 0;
  std::uint32_t high = two_bytes.size() > 1 ? static_cast<std::uint8_t>(two_bytes[1]) : 0;
  return low + 256 * high;
}

}  // namespace krsx::series
