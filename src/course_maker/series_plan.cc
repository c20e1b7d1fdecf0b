// What the command line adds to a run: the plan of the finished series, and AUTO's draws and
// clock readings from a seed.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/program_end.h"
#include "course_maker/course_maker.h"

namespace krsx {

void CourseMaker::record_course_plan() {
  plan::Course& course = state_.series_plan[static_cast<std::size_t>(state_.course_number - 1)];
  // The toggle as a replay of the accepted pieces alone has it: the pieces shown and skipped
  // turned it too, and where that shows, the plan names the image that the next 138 becomes.
  int carried = 0;
  for (int position = 1; position <= kPositions; ++position) {
    const PlanRow& row = state_.course_plan[position];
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

// The plan goes to a file of its own first and takes its name only when it is whole, so that
// no way of ending leaves a partial plan, and an earlier one stays until then.
void CourseMaker::write_plan_file() {
  if (!options_.plan_file) return;
  std::vector<std::string> comments = {state_.output_file_name +
                                       " as KRSXMAK made it; krsxtool build makes it again from the same library files"};
  if (options_.seed) comments.push_back("AUTO drew with --seed " + std::to_string(*options_.seed));
  const std::string text = plan::write(state_.series_plan, comments);
  const std::filesystem::path path = console_.files().directory() / *options_.plan_file;
  const std::filesystem::path part = path.string() + ".part";
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  std::error_code error;
  if (!file) {
    const std::string reason = std::strerror(errno);
    std::filesystem::remove(part, error);
    fail("cannot write the plan " + *options_.plan_file + ": " + reason);
  }
  std::filesystem::rename(part, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    fail("cannot write the plan " + *options_.plan_file + ": " + error.message());
  }
}

float CourseMaker::random_fraction() {
  if (!seeded_) return console_.random_fraction();
  throw_if_signalled();
  return seeded_->fraction();
}

std::string CourseMaker::time_of_day() {
  if (!seeded_) return console_.time_of_day();
  throw_if_signalled();
  return seeded_->time_of_day();
}

}  // namespace krsx
