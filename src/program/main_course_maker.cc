#include "program/program_main.h"
#include "course_maker/course_maker.h"
#ifdef KRSX_HAVE_WINDOW
#include "window/window_front_end.h"
#define KRSX_WINDOW_FACTORY krsx::open_program_window
#else
#define KRSX_WINDOW_FACTORY nullptr
#endif

int main(int argc, char** argv) {
  return krsx::run_program(
      argc, argv, "KRSXMAK", krsx::OptionSet::course_maker,
      [](krsx::Console& c, const krsx::ProgramOptions& options) {
        krsx::CourseMaker(c, krsx::CourseMakerOptions{options.plan_file, options.seed}).run();
      },
      KRSX_WINDOW_FACTORY);
}
