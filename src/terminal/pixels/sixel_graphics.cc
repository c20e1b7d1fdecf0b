#include "terminal/pixels/sixel_graphics.h"

#include <algorithm>
#include <array>

#include "render/screen_renderer.h"
#include "base/index.h"

namespace krsx {
namespace {

int colour_number(Rgb rgb) { return (rgb.red ? 4 : 0) | (rgb.green ? 2 : 0) | (rgb.blue ? 1 : 0); }

// One colour's run of sixel characters, with repeats of four or more as "!n".
void append_run(std::string& out, char sixel, int count) {
  if (count >= 4) {
    out += "!" + std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string sixel_encode(const Image& pixels, int width, int height) {
  // Nearest neighbour: each output pixel takes the source pixel it falls in.
  std::vector<std::uint8_t> colours(as_index(width) * as_index(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      colours[as_index(y) * as_index(width) + as_index(x)] = static_cast<std::uint8_t>(
          colour_number(pixels.at(x * pixels.width() / width, y * pixels.height() / height)));

  // P2=1: pixels not painted keep what was there; every pixel is painted here anyway.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int colour = 0; colour < 8; ++colour) {
    Rgb rgb = palette_colour(colour);
    auto percent = [](std::uint8_t level) { return std::to_string(level * 100 / 255); };
    out += "#" + std::to_string(colour) + ";2;" + percent(rgb.red) + ";" + percent(rgb.green) +
           ";" + percent(rgb.blue);
  }
  for (int band = 0; band < height; band += 6) {
    bool first = true;
    for (int colour = 0; colour < 8; ++colour) {
      std::string line;
      bool used = false;
      char run_char = 0;
      int run = 0;
      for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int dy = 0; dy < 6 && band + dy < height; ++dy)
          if (colours[as_index(band + dy) * as_index(width) + as_index(x)] == colour)
            bits |= 1 << dy;
        used = used || bits != 0;
        char sixel = static_cast<char>(63 + bits);
        if (sixel == run_char) {
          ++run;
          continue;
        }
        if (run > 0) append_run(line, run_char, run);
        run_char = sixel;
        run = 1;
      }
      if (!used) continue;
      if (run_char != '?') append_run(line, run_char, run);  // trailing blanks need not be sent
      if (!first) out += "$";
      out += "#" + std::to_string(colour) + line;
      first = false;
    }
    if (band + 6 < height) out += "-";
  }
  return out + "\x1b\\";
}

std::string sixel_place(const Image& screen, CellRect rect, CellSize cell) {
  return "\x1b[" + std::to_string(rect.row) + ";" + std::to_string(rect.column) + "H" +
         sixel_encode(crop_cells(screen, rect), rect.columns * cell.width, rect.rows * cell.height);
}

CellRect sixel_cells(int tile) {
  CellRect cells = tile_cells(tile);
  cells.rows = std::min(cells.rows, kSixelRows + 1 - cells.row);
  return cells;
}

// A tile is looked at again when its composed screen changed. Of its cells only those that hold
// pixels get images (a run of them in a cell row at a time), so the terminal draws every other
// cell's text itself; cells that an image covered and that lost their pixels go back to the
// text display.
SixelPlane::Update SixelPlane::update(const Image& screen, const Image& graphics, CellSize cell) {
  Update result;
  if (!(cell == cell_)) reset();
  cell_ = cell;
  bool all = sent_screen_.width() != screen.width() || sent_screen_.height() != screen.height();
  for (int tile = 0; tile < kTilesAcross * kTilesDown; ++tile) {
    CellRect cells = sixel_cells(tile);
    if (!all && crop_cells(sent_screen_, cells).bytes() == crop_cells(screen, cells).bytes())
      continue;
    std::vector<bool> covered_now(covered_.size(), false);
    for (const CellRect& run : cells_with_pixels(graphics, cells)) {
      result.bytes += sixel_place(screen, run, cell);
      for (int column = run.column; column < run.column + run.columns; ++column)
        covered_now[cell_index(run.row, column)] = true;
    }
    for (int row = cells.row; row < cells.row + cells.rows; ++row)
      for (int column = cells.column; column < cells.column + cells.columns; ++column) {
        std::size_t at = cell_index(row, column);
        if (covered_[at] && !covered_now[at]) {
          auto& released = result.released;
          if (!released.empty() && released.back().row == row &&
              released.back().column + released.back().columns == column)
            ++released.back().columns;
          else
            released.push_back(CellRect{row, column, 1, 1});
        }
        covered_[at] = covered_now[at];
      }
  }
  sent_screen_ = screen;
  return result;
}

void SixelPlane::reset() {
  sent_screen_ = Image();
  covered_.assign(covered_.size(), false);
}

std::size_t SixelPlane::cell_index(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kTextColumns + column - 1);
}

}  // namespace krsx
