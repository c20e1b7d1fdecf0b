// The course maker's fixture libraries in a folder, for the end-to-end runs of the course
// maker: KRSXLIB.HED and eight library files, library n tagged n, and the preview that one of
// their pieces puts on the graphics plane, as an independent check of what the screen shows.
#pragma once

#include <filesystem>

#include "console/screen.h"

namespace krsx::test {

void write_fixture_libraries(const std::filesystem::path& folder);

// The pixels that a piece of the fixture library shown first in course 1 puts on the graphics
// plane: its map rows from (112, 20), mirrored when reversed.
GraphicsPlane fixture_preview(int library_number, int piece, bool reversed);

}  // namespace krsx::test
