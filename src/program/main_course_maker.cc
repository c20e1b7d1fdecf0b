// KRSXMAK: the course maker's dialogue in the programs' frame (program_main.h).
#include "course_maker/course_maker.h"
#include "program/program_main.h"

int main(int argc, char** argv) {
  return krsx::run_program(
      argc, argv, "KRSXMAK", krsx::OptionSet::course_maker,
      [](krsx::Console& c, const krsx::ProgramOptions& options) {
        krsx::CourseMaker(c, krsx::CourseMakerOptions{options.plan_file, options.seed}).run();
      });
}
