#include "program/program_main.h"
#include "library_maker/library_maker.h"
#ifdef KRSX_HAVE_WINDOW
#include "window/window_front_end.h"
#define KRSX_WINDOW_FACTORY krsx::open_program_window
#else
#define KRSX_WINDOW_FACTORY nullptr
#endif

int main(int argc, char** argv) {
  return krsx::run_program(argc, argv, "KRSXLIB",
                           [](krsx::Console& c) { krsx::LibraryMaker(c).run(); },
                           KRSX_WINDOW_FACTORY);
}
