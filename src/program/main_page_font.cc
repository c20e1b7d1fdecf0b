// krsx_page_font FONT.hex OUT.hex: the glyphs of FONT.hex that the screen can show (every
// Shift-JIS character's), for the page to embed. Part of `make web`.
#include <cstdio>
#include <fstream>

#include "render/font_subset.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: krsx_page_font FONT.hex OUT.hex\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "krsx_page_font: %s cannot be read\n", argv[1]);
    return 1;
  }
  const std::string glyphs = krsx::shift_jis_glyphs(in);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << glyphs;
  out.close();
  if (!out || glyphs.empty()) {
    std::fprintf(stderr, "krsx_page_font: %s was not written\n", argv[2]);
    return 1;
  }
  return 0;
}
