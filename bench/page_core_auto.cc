// page_core_auto DIR SEED RUNS [turns]: the seeded AUTO series of the 16 library files in DIR
// (krsxtool demo --libraries), made RUNS times in-process with no display and the answers scripted,
// and the milliseconds one series took (the fastest and the median run). Built natively and, for
// the page's question of ASYNCIFY against a worker, to WebAssembly twice: with ASYNCIFY, as the
// page is, and without, as a dialogue on a worker would be (bench/README.md); "turns" gives the
// event loop a turn now and then, as the page does (the build with ASYNCIFY only). Built to
// WebAssembly, it copies DIR's files into the module's file system in memory first and works
// there through the page's own file system, as the page does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/scripted_keyboards.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "web/page_file_system.h"
#include "web/page_files.h"
#endif

namespace {

// Shows nothing; with turns set, it gives the event loop a turn at every 512th refresh, as the
// page's display does every 30 ms. Built with ASYNCIFY, the sleep it may reach makes ASYNCIFY
// instrument every function that may reach a display or a keyboard, as in the page.
class BenchDisplay : public krsx::NullDisplay {
 public:
  explicit BenchDisplay(bool turns) : turns_(turns) {}
  void refresh(const krsx::TextPlane&, const krsx::GraphicsPlane&, bool) override {
#ifdef __EMSCRIPTEN__
    if (turns_ && ++refreshes_ % 512 == 0) emscripten_sleep(0);
#endif
  }

 private:
  bool turns_;
  unsigned refreshes_ = 0;
};

#ifdef __EMSCRIPTEN__
// The files of the real folder (node's) copied into the page's folder in the module's memory.
// clang-format off
EM_JS(void, copy_into_memory, (const char* from, const char* to), {
  const fs = require('fs');
  const folder = UTF8ToString(from);
  FS.mkdirTree(UTF8ToString(to));
  for (const name of fs.readdirSync(folder)) {
    FS.writeFile(UTF8ToString(to) + '/' + name, fs.readFileSync(folder + '/' + name));
  }
});
// clang-format on
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: page_core_auto DIR SEED RUNS [turns]\n");
    return 2;
  }
#ifdef __EMSCRIPTEN__
  const std::filesystem::path folder = krsx::web::kPageFolder;
  copy_into_memory(argv[1], folder.c_str());
  krsx::web::PageFileSystem system(folder);
#else
  const std::filesystem::path folder = argv[1];
#endif
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int runs = std::atoi(argv[3]);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove(folder / "KRSX.MAK");
    krsx::ScriptedLineKeyboard keyboard({"16", "Y", "A", "A", "A", "A", "A", "A", "A", "A", ""});
    BenchDisplay display(argc == 5);
    krsx::RunSources sources(seed);
#ifdef __EMSCRIPTEN__
    krsx::FileTable files(system);
#else
    krsx::FileTable files(folder);
#endif
    const auto start = std::chrono::steady_clock::now();
    krsx::ProgramEnd end = krsx::run_dialogue(
        krsx::Machine{display, keyboard, sources.clock(), sources.random(), files},
        [&](krsx::Console& console) {
          krsx::CourseMaker(console, krsx::CourseMakerOptions{std::nullopt, seed}).run();
        });
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (end.status != 0) {
      std::fprintf(stderr, "the run failed: %s\n", end.reason.c_str());
      return 1;
    }
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f ms fastest, %.2f ms median of %d series\n", times.front(),
              times[times.size() / 2], runs);
  return 0;
}
