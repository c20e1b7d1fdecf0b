// The lane check of a map row at a piece boundary: its lane code, and the map error question when
// every lane is closed (Q there removes the library file being written and ends the run). Reads
// state_.row_buffer and state_.mark_string, sets state_.lane_code.
#include "console/program_end.h"
#include "formats/library.h"
#include "library_maker/library_maker.h"
#include "library_maker/messages.h"

namespace krsx {

namespace {

const std::string kBlankRow(70, ' ');

}  // namespace

void LibraryMaker::lane_check() {
  if (state_.grid_mode != GridMode::map) return;
  state_.lane_code = library::lane_code(state_.row_buffer);
  if (state_.lane_code == library::kClosedLaneCode) map_error_dialogue();
}

void LibraryMaker::map_error_dialogue() {
  // What is made so far goes out before the screen changes; the grid read so far outlives the wait.
  send_output();
  hold_grid_window();
  console_.set_colour(5);
  console_.locate(20, 5);
  console_.print("MAP ERROR LINE");
  console_.print_number(static_cast<float>(state_.row_counter - 1));
  console_.print(": " + state_.mark_string);
  console_.print_line();
  console_.set_colour(4);
  console_.locate(21, 5);
  console_.print_line(kBlankRow);
  console_.locate(21, 5);
  std::string answer = console_.read_text(library_messages::map_error_prompt());
  for (int row : {20, 21}) {
    console_.locate(row, 5);
    console_.print_line(kBlankRow);
  }
  if (answer == "Q" || answer == "q") {
    // The library file being written goes; an earlier one of the course stays as it was.
    drop_output();
    console_.files().close_all();
    end_program();
  }
  console_.set_colour(7);
}

}  // namespace krsx
