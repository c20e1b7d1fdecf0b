/*
 * Hands the program frame a CourseMaker run with default options.
 */
#include "console/program_main.h"
#include "course_maker/course_maker.h"

int main(int argc, char** argv) {
  return krsx::run_program(argc, argv, "KRSXMAK", [](krsx::Console& c) { krsx::CourseMaker(c).run(); });
}
