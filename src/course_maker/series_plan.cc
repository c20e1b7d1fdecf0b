// The plan of the finished series, as the command line asks for it. Reads course_plan into
// series_plan after each course; writes the plan file (file 3) once the series is finished.
#include "console/program_end.h"
#include "course_maker/course_maker.h"
#include "base/index.h"

namespace krsx {

void CourseMaker::record_course_plan() {
  plan::Course& course = state_.series_plan[static_cast<std::size_t>(state_.course_number - 1)];
  // The toggle as a replay of the accepted pieces alone has it: the pieces shown and skipped
  // turned it too, and where that shows, the plan names the image that the next 138 becomes.
  int carried = 0;
  for (int position = 1; position <= kPositions; ++position) {
    const PlanRow& row = state_.course_plan[as_index(position)];
    plan::Piece piece{row.library_number, row.piece_number, row.piece_code % 2 == 1, plan::Chain::carried};
    if (piece.reversed) {
      if (row.toggle_before_load != carried) {
        piece.chain = row.toggle_before_load == 1 ? plan::Chain::next_140 : plan::Chain::next_137;
      }
      carried = row.toggle_after_load;
    }
    course[static_cast<std::size_t>(position - 1)] = piece;
  }
}

// The plan is written as the last file of a finished run, in a file number of its own, and is
// marked unfinished while it is written, so that no way of ending leaves a partial plan; an
// earlier plan of that name stays until then.
void CourseMaker::write_plan_file() {
  if (!options_.plan_file) return;
  std::vector<std::string> comments = {state_.output_file_name +
                                       " as KRSXMAK made it; krsxtool build makes it again from the same library files"};
  if (options_.seed) comments.push_back("AUTO drew with --seed " + std::to_string(*options_.seed));
  const std::string text = plan::write(state_.series_plan, comments);
  FileTable& files = console_.files();
  const std::string& name = *options_.plan_file;
  files.set_unfinished(name);
  if (files.exists(name)) files.remove(name);
  files.open(name, kPlanFileNumber);
  files.write(kPlanFileNumber, 1, text);
  files.close(kPlanFileNumber);
  files.clear_unfinished();
}

}  // namespace krsx
