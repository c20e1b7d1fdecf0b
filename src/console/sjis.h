// Shift-JIS (CP932) and UTF-8. The programs hold their texts as Shift-JIS bytes; messages are
// written in the source as UTF-8 and converted once with sjis(). The conversion is the
// project's own table (cp932_table.inc, made once from glibc's iconv CP932 by
// scripts/make_cp932_table.cc), so that every build converts alike, whatever its C library has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krsx {

// A lead byte of a two-byte character: 0x81 to 0x9F or 0xE0 to 0xEF (0xFC for user codes).
bool is_sjis_lead(std::uint8_t byte);
// Half-width katakana 0xA1 to 0xDF: one byte, one column.
bool is_halfwidth_katakana(std::uint8_t byte);

// UTF-8 to CP932. U+301C WAVE DASH becomes 0x81 0x60. nullopt when a character has no CP932 form.
std::optional<std::string> utf8_to_sjis(std::string_view utf8);
// For the programs' own literals: aborts on a character that Shift-JIS cannot hold.
std::string sjis(std::string_view utf8);
// CP932 to UTF-8; 0x81 0x60 becomes U+301C. A byte that is no character becomes U+FFFD.
std::string sjis_to_utf8(std::string_view sjis_bytes);
// One character's bytes to UTF-8; nullopt when it is no valid character.
std::optional<std::string> sjis_char_to_utf8(std::string_view one_char);

// Columns that a Shift-JIS text takes on the old screen: one per one-byte character, two per
// two-byte character.
int display_width(std::string_view sjis_bytes);

}  // namespace krsx
