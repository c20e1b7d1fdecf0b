// The series data file: a sequence of named sections, each opened by a 32-byte section header
// whose first 8 bytes are the section name. Map and direction sections hold a grid of 510 rows of
// 27 bytes (25 cells, CR, LF), run-length encoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krsx::series {

inline constexpr int kCells = 25;
inline constexpr int kRowBytes = 27;
inline constexpr int kGridRows = 510;
inline constexpr int kCourses = 8;  // a series holds courses 1 to 8
inline constexpr int kSectionHeaderBytes = 32;
inline constexpr int kSectionNameBytes = 8;
inline constexpr int kLengthFieldOffset = 18;  // 0-based, 2 bytes, low byte first
inline constexpr int kMarkerBytes = 7;         // "krsx." and two letters
inline constexpr std::string_view kLgoName = "krsx.lgo";
inline constexpr std::string_view kBgmName = "krsx.bgm";

enum class GridKind { map, direction };

// "krsx.md1" .. "krsx.md8", "krsx.vd1" .. "krsx.vd8".
std::string section_name(GridKind kind, int course);
// True when text holds a section marker at offset at: "krsx." followed by md, vd, bg or lg.
bool is_section_marker(std::string_view text, std::size_t at);
// The first offset at or after from where a marker begins, or npos.
std::size_t find_section_marker(std::string_view text, std::size_t from);
// The data length field: count mod 256, then count div 256.
std::string length_field(std::uint32_t count);
std::uint32_t read_length_field(std::string_view two_bytes);

}  // namespace krsx::series
