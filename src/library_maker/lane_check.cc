// The lane check of a map row at a piece boundary: its lane code, and the map error question when
// every lane is closed (Q there removes the library file being written and ends the run). Reads
// row_buffer_ and mark_string_, sets lane_code_.
#include "console/program_end.h"
#include "formats/library.h"
#include "library_maker/library_maker.h"
#include "library_maker/messages.h"

namespace krsx {

namespace {

const std::string kBlankRow(70, ' ');

}  // namespace

void LibraryMaker::lane_check() {
  if (grid_mode_ != GridMode::map) return;
  lane_code_ = library::lane_code(row_buffer_);
  if (lane_code_ == library::kClosedLaneCode) map_error_dialogue();
}

void LibraryMaker::map_error_dialogue() {
  console_.set_colour(5);
  console_.locate(20, 5);
  console_.print("MAP ERROR LINE");
  console_.print_number(static_cast<float>(row_counter_ - 1));
  console_.print(": " + mark_string_);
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
    FileTable& files = console_.files();
    files.close_all();
    files.remove(output_name_);
    files.clear_unfinished();
    end_program();
  }
  console_.set_colour(7);
}

}  // namespace krsx
