/*
 * Passes the command line to run_program, along with a callback that runs one LibraryMaker.
 */
#include "console/program_main.h"
#include "library_maker/library_maker.h"

int main(int argc, char** argv) {
  return krsx::run_program(argc, argv, "KRSXLIB",
                           [](krsx::Console& c) { krsx::LibraryMaker(c).run(); });
}
