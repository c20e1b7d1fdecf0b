// The glyphs of a Unifont .hex font that the screen can show: those of the code points that
// some one-byte or two-byte Shift-JIS character converts to. The page embeds this part of the
// font (about an eighth of it) instead of the whole.
#pragma once

#include <istream>
#include <string>

namespace krsx {

// The lines of hex whose code point a Shift-JIS character has, in their order; other lines
// (other glyphs, comments) are left out.
std::string shift_jis_glyphs(std::istream& hex);

}  // namespace krsx
