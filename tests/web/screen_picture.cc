// screen_picture PROGRAM FOLDER OUT.png [ANSWER...]: runs KRSXLIB's or KRSXMAK's dialogue in
// FOLDER with the answers as typed lines (the course maker as with --seed 1) and writes the screen
// as it stood when they ran out (the program waiting for the next one) as the window's screenshots
// show it: the renderer's image without the cursor. The browser tests compare the page's screenshot
// of the same screen with it.
#include <cstdio>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "image/png_file.h"
#include "library_maker/library_maker.h"
#include "render/screen_renderer.h"
#include "testing/fakes/scripted_keyboards.h"

namespace {

constexpr std::uint32_t kSeed = 1;

class LastScreen : public krsx::Display {
 public:
  void refresh(const krsx::TextPlane&, const krsx::GraphicsPlane&, bool) override {}
  void close(const krsx::TextPlane& text, const krsx::GraphicsPlane& graphics) override {
    image = krsx::ScreenRenderer().render(text, graphics);
  }
  krsx::Image image;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: screen_picture KRSXLIB|KRSXMAK FOLDER OUT.png [ANSWER...]\n");
    return 2;
  }
  const std::string program = argv[1];
  krsx::ScriptedLineKeyboard keyboard(std::vector<std::string>(argv + 4, argv + argc));
  LastScreen display;
  // The clock and the draws of the course maker's --seed 1, as the page's run is started.
  krsx::SeededSource seeded(kSeed);
  krsx::FileTable files(argv[2]);
  krsx::run_dialogue(
      krsx::Machine{display, keyboard, seeded, seeded, files}, [&](krsx::Console& console) {
        if (program == "KRSXMAK") {
          krsx::CourseMaker(console, krsx::CourseMakerOptions{std::nullopt, kSeed}).run();
        } else {
          krsx::LibraryMaker(console).run();
        }
      });
  auto written = krsx::write_png(argv[3], display.image);
  if (!written) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return 1;
  }
  return 0;
}
