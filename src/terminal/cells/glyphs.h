// Shift-JIS characters as UTF-8 that is safe to send to a terminal or a log: no control byte
// (C0, DEL or C1) ever comes out raw. A byte or byte pair that is no character becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace krsx {

// One character of a text plane cell: a one-byte character (one column; a control byte becomes
// its Unicode control picture), or a lead and trail byte.
std::string cell_glyph_utf8(std::string_view one_char);
// A stream of Shift-JIS text for a transcript; control bytes become their caret form ("^C").
std::string visible_utf8(std::string_view sjis_bytes);
// The same, appended to out.
void append_visible_utf8(std::string& out, std::string_view sjis_bytes);

}  // namespace krsx
