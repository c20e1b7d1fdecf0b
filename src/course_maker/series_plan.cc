// The plan of the finished series, as the command line asks for it. Reads course_plan into
// series_plan after each course; writes the plan file (file 3) once the series is finished.
#include "console/program_end.h"
#include "console/whole_file.h"
#include "course_maker/course_maker.h"
#include "base/index.h"

namespace krsx {

void CourseMaker::record_course_plan() {
  if (state_.auto_flag) state_.auto_used = true;
  plan::Course& course = state_.series_plan[static_cast<std::size_t>(state_.course_number - 1)];
  // The toggle as a replay of the accepted pieces alone has it: the pieces shown and skipped
  // turned it too, and where that shows, the plan names the image that the next 138 becomes.
  int carried = 0;
  for (int position = 1; position <= kPositions; ++position) {
    const PlanRow& row = state_.course_plan[as_index(position)];
    plan::Piece piece{row.library_number, row.piece_number, row.piece_code % 2 == 1,
                      plan::Chain::carried};
    if (piece.reversed) {
      if (row.toggle_before_load != carried) {
        piece.chain = row.toggle_before_load == 1 ? plan::Chain::next_140 : plan::Chain::next_137;
      }
      carried = row.toggle_after_load;
    }
    course[static_cast<std::size_t>(position - 1)] = piece;
  }
}

// The plan is written as the last file of a finished run, whole or not at all: an earlier plan
// of that name stays until the new one takes its name. Its place was checked before the run began.
void CourseMaker::write_plan_file() {
  if (!options_.plan_file) return;
  std::vector<std::string> comments = {
      state_.output_file_name +
      " as KRSXMAK made it; krsxtool build makes it again from the same library files"};
  if (options_.seed && state_.auto_used)
    comments.push_back("AUTO drew with --seed " + std::to_string(*options_.seed));
  const std::string text = plan::write(state_.series_plan, comments);
  FileTable& files = console_.files();
  files.flush();
  const std::string& name = *options_.plan_file;
  if (Result<void> written = write_whole_file(files.system(), name, text); !written) {
    fail(name + ": " + written.message());
  }
}

}  // namespace krsx
