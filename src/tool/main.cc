// krsxtool: inspects, checks and renders series data files and library file sets.
#include <iostream>

#include "tool/commands.h"

int main(int argc, char** argv) {
  krsx::tool::Arguments args(argv + 1, argv + argc);
  return krsx::tool::run_tool(args, std::cout, std::cerr);
}
