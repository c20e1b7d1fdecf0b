// What one frame of the terminal display costs with block pixels: the whole screen rendered from
// the planes, beside the 30 ms that may pass between two frames. The planes look like the course
// maker's in the middle of a series: its captions and ten preview columns of 50-row pieces.
#include <benchmark/benchmark.h>

#include "console/screen.h"
#include "terminal/cells/screen_cells.h"

namespace {

struct Planes {
  krsx::TextPlane text;
  krsx::GraphicsPlane graphics;
};

const Planes& course_maker_planes() {
  static const Planes planes = [] {
    Planes p;
    p.text.locate(1, 1);
    p.text.put(" COURSE MAKER KRSXMAK.EXE V1.10");
    p.text.locate(5, 2);
    p.text.put("M_LIB M17-4");
    p.text.locate(16, 1);
    p.text.put("SERCH 3");
    for (int course = 1; course <= 8; ++course) {
      for (int y = 20; y < 20 + 250; ++y) {
        for (int x = 0; x < 25; ++x) p.graphics.plot(60 * course + 52 + x, y, (x * 7 + y) % 8);
      }
    }
    return p;
  }();
  return planes;
}

void BM_RenderScreenWithBlocks(benchmark::State& state) {
  const Planes& planes = course_maker_planes();
  for (auto _ : state) {
    krsx::ShownScreen screen = krsx::render_screen(planes.text, planes.graphics);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_RenderScreenWithBlocks)->Unit(benchmark::kMicrosecond);

// The pixel plane read once, pixel by pixel, as the rendering does: the floor of a full frame.
void BM_ReadPixelPlane(benchmark::State& state) {
  const Planes& planes = course_maker_planes();
  for (auto _ : state) {
    int sum = 0;
    for (int y = 0; y < krsx::kPixelHeight; ++y)
      for (int x = 0; x < krsx::kPixelWidth; ++x) sum += planes.graphics.at(x, y);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadPixelPlane)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
