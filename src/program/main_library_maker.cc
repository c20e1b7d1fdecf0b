// KRSXLIB: the library maker's dialogue in the programs' frame (program_main.h).
#include "library_maker/library_maker.h"
#include "program/program_main.h"

int main(int argc, char** argv) {
  return krsx::run_program(argc, argv, "KRSXLIB",
                           [](krsx::Console& c) { krsx::LibraryMaker(c).run(); });
}
