// The README's pictures of the terminal display and the bytes it sends per shown candidate, from
// real runs of the course maker in a pseudo-terminal, with the winding-road libraries of the
// golden screen test. Run on demand only:
//   KRSX_TERMINAL_PICTURES=<folder> e2e_tests --gtest_filter='TerminalGraphicsPictures*'
// writes terminal-blocks.png, terminal-magnified.png (Tab at the last candidate) and
// terminal-sixel.png into the folder and prints the bytes. The
// pictures are drawn from the emulator's cells (libvterm) with the Unifont glyphs, 8x16 pixels a
// cell, and for sixel the images of the run's output painted over them by the terminal model;
// no terminal program of its own draws them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/bitmap_font.h"
#include "render/screen_renderer.h"
#include "image/png_file.h"
#include "testing/process.h"
#include "testing/pty_screen.h"
#include "testing/winding_libraries.h"
#include "testing/terminal_graphics_model.h"

namespace krsx::test {
namespace {

char32_t first_code_point(const std::string& utf8) {
  if (utf8.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t code = lead & (0xFF >> (length + 1));
  for (int i = 1; i < length && i < static_cast<int>(utf8.size()); ++i)
    code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

// The emulator's cells as a terminal with an 8x16 Unifont draws them, on black; the default
// foreground is white.
Image draw_cells(const EmulatedScreen& screen, const BitmapFont& font) {
  Image image(kPixelWidth, kPixelHeight);
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      std::string text = screen.cell_text(row, column);
      if (text.empty()) continue;  // the right half of a wide character
      int cells = screen.cell_width(row, column);
      int background = screen.background_at(row, column);
      int foreground = screen.colour_at(row, column);
      Rgb back = palette_colour(background < 0 ? 0 : background);
      Rgb fore = palette_colour(foreground < 0 ? 7 : foreground);
      int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
      for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < cells * kCellWidth && left + x < kPixelWidth; ++x)
          image.set(left + x, top + y, back);
      const Glyph* glyph = font.find(first_code_point(text));
      if (!glyph) continue;
      for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < glyph->width && left + x < kPixelWidth; ++x)
          if (glyph->pixel(x, y)) image.set(left + x, top + y, fore);
    }
  }
  return image;
}

Image doubled(const Image& image) {
  Image out(image.width() * 2, image.height() * 2);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.set(x, y, image.at(x / 2, y / 2));
  return out;
}

// The SELECT prompt of a new candidate, nothing typed yet.
bool wait_for_select(PtyScreen& screen) {
  for (int tries = 0; tries < 100; ++tries) {
    if (screen.row_text(14).rfind("SELECT ?", 0) == 0 && screen.screen().cell_text(14, 10) == " ")
      return true;
    if (screen.exited()) return false;
    screen.wait_for_text("SELECT ? ", std::chrono::milliseconds(100));
  }
  return false;
}

// Up to the reversed candidate at course position 6, as in the golden screen test: the answers
// after the library count and the creation of KRSX.MAK; each shows a new candidate.
const std::vector<std::string> kAnswers = {"Y", "N", "Y", "2", "Y", "N", "N", "Y", "Y", "N"};

struct CandidateBytes {
  std::vector<std::size_t> bytes_per_candidate;  // from the answer to the settled prompt
};

CandidateBytes run_course_maker(const std::string& graphics, PtyScreen& screen) {
  CandidateBytes run;
  EXPECT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
  screen.type_line("8");
  EXPECT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();
  std::size_t at = screen.output().size();
  screen.type_line("Y");
  EXPECT_TRUE(wait_for_select(screen)) << graphics << screen.dump();
  for (const std::string& answer : kAnswers) {
    screen.settle();
    run.bytes_per_candidate.push_back(screen.output().size() - at);
    at = screen.output().size();
    screen.type_line(answer);
    EXPECT_TRUE(wait_for_select(screen)) << graphics << " after " << answer << screen.dump();
  }
  screen.settle();
  run.bytes_per_candidate.push_back(screen.output().size() - at);
  return run;
}

TEST(TerminalGraphicsPictures, WritesTheReadmePicturesAndCountsTheBytes) {
  const char* folder = std::getenv("KRSX_TERMINAL_PICTURES");
  if (!folder) GTEST_SKIP() << "set KRSX_TERMINAL_PICTURES to a folder";
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  const BitmapFont& font = BitmapFont::standard();
  ASSERT_GT(font.size(), 0u) << "unifont_jp.hex is not installed";
  for (const std::string graphics : {"blocks", "kitty", "sixel"}) {
    TempDir dir;
    write_winding_libraries(dir.path());
    PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=" + graphics});
    CandidateBytes run = run_course_maker(graphics, screen);
    std::size_t total = 0;
    std::string list;
    for (std::size_t bytes : run.bytes_per_candidate) {
      total += bytes;
      list += " " + std::to_string(bytes);
    }
    std::printf("%-6s %zu candidates, %zu bytes, about %zu each:%s\n", graphics.c_str(),
                run.bytes_per_candidate.size(), total, total / run.bytes_per_candidate.size(),
                list.c_str());
    if (graphics == "kitty") continue;  // libvterm prints kitty commands as text
    Image picture = draw_cells(screen.screen(), font);
    if (graphics == "sixel") {
      PixelTerminal pixels;  // libvterm tells no cell size: 8x16, as the program took it
      pixels.feed(screen.output());
      ASSERT_TRUE(pixels.problems.empty()) << pixels.problems.front();
      // The images cover only the cells that hold pixels (which they show in colour); the
      // terminal's own text stays everywhere else.
      const Image& canvas = pixels.sixel_canvas();
      for (int row = 1; row <= kSixelRows; ++row)
        for (int column = 1; column <= kTextColumns; ++column) {
          int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
          bool covered = false;
          for (int y = top; y < top + kCellHeight && !covered; ++y)
            for (int x = left; x < left + kCellWidth && !covered; ++x)
              covered = !(canvas.at(x, y) == Rgb{});
          if (!covered) continue;
          for (int y = top; y < top + kCellHeight; ++y)
            for (int x = left; x < left + kCellWidth; ++x) picture.set(x, y, canvas.at(x, y));
        }
    }
    std::string path = std::string(folder) + "/terminal-" + graphics + ".png";
    ASSERT_EQ(write_png(path, doubled(picture)).message(), "");
    if (graphics != "blocks") continue;
    // Tab: the candidate magnified over the screen.
    screen.send("\t");
    ASSERT_TRUE(screen.wait_for_text("The piece magnified")) << screen.dump();
    screen.settle();
    ASSERT_EQ(write_png(std::string(folder) + "/terminal-magnified.png",
                        doubled(draw_cells(screen.screen(), font)))
                  .message(),
              "");
  }
}

}  // namespace
}  // namespace krsx::test
