// Finding sections in the series file by their names: the header file's sections are copied as
// they are, a course's grid section is cut into pieces (piece_cutter.cc) and the bytes after its
// grid copied. Reads file 1 a window at a time from its current position; writes file 2 by
// write_output; sets state_.section_position and flips state_.progress_toggle.
#include <string_view>

#include "library_maker/library_maker.h"
#include "library_maker/messages.h"
#include "library_maker/window_scan.h"

namespace krsx {

// The old program read the series file in windows of 64 bytes. The first match of a name or a
// marker, and the bytes copied on the way, are the same whatever the windows, so the scans read
// whole stretches of the file table's read cache.

void LibraryMaker::copy_section() {
  WindowScan scan{console_.files(), kInput, WindowScan::kWholeStretches};
  std::int64_t from = console_.files().position(kInput);
  std::int64_t name_at = scan.find_text(from, state_.section_name);
  if (name_at == 0) return;
  // The name itself reads as a marker, so the section's end is searched from its second byte on.
  scan.find_marker(name_at, name_at + 1, [this](std::string_view bytes) { write_output(bytes); });
}

bool LibraryMaker::convert_grid_section() {
  WindowScan scan{console_.files(), kInput, WindowScan::kWholeStretches};
  std::int64_t from = console_.files().position(kInput);
  state_.section_position = scan.find_text(from, state_.section_name);
  if (state_.section_position == 0) return false;
  show_progress_line();
  console_.files().seek(kInput, state_.section_position);
  cut_grid();
  copy_grid_trailer();
  return true;
}

void LibraryMaker::show_progress_line() {
  send_output();
  if (state_.progress_toggle == 0) {
    console_.locate(17, 19);
    console_.print_line(library_messages::map_progress());
    state_.progress_toggle = 1;
  } else {
    console_.locate(18, 19);
    console_.print_line(library_messages::direction_progress());
    state_.progress_toggle = 0;
  }
}

// Bytes between a grid's end and the next marker go to the library file; when no marker
// follows, nothing is written, so the first search passes over them without writing.
void LibraryMaker::copy_grid_trailer() {
  WindowScan scan{console_.files(), kInput, WindowScan::kWholeStretches};
  std::int64_t marker_at = scan.find_marker(state_.grid_end_position, state_.grid_end_position);
  if (marker_at <= state_.grid_end_position) return;
  scan.copy_range(state_.grid_end_position, marker_at,
                  [this](std::string_view bytes) { write_output(bytes); });
}

}  // namespace krsx
