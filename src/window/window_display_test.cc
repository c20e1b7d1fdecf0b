#include "window/window_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "console/console.h"
#include "console/program_end.h"
#include "console/sjis.h"
#include "image/png_file.h"
#include "window/sdl_api.h"
#include "window/window_keyboard.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx {
namespace {

namespace fs = std::filesystem;

// The window runs on SDL's offscreen driver: no display is needed, and what the window shows can
// be read back.
class WindowDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The offscreen driver's OpenGL surfaces keep their first size; the software renderer
    // follows a resize as a desktop window does.
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("krsx_window_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    console_.reset();
    display_.reset();
    keyboard_.reset();
    window_.reset();
    fs::remove_all(folder_);
  }
  void open(int scale = 1, bool captions = false) {
    Result<std::unique_ptr<SdlWindow>> opened =
        SdlWindow::open(WindowOptions{"test", scale, folder_});
    ASSERT_TRUE(opened) << opened.message();
    window_ = std::move(*opened);
    display_ = std::make_unique<WindowDisplay>(window_, BitmapFont::standard(), captions);
    keyboard_ = std::make_unique<WindowKeyboard>(window_);
    console_ = std::make_unique<Console>(Machine{*display_, *keyboard_, clock_, random_, files_});
  }
  static void push(SDL_Event event) { ASSERT_EQ(sdl().PushEvent(&event), 1) << sdl().GetError(); }
  static void push_text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    push(event);
  }
  static void push_key(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    push(event);
  }
  void draw_sample() {
    console_->set_colour(6);
    console_->print_line(sjis("道 ") + "COURSE NO 1 ");
    for (int y = 20; y < 70; ++y)
      for (int x = 0; x < 25; ++x) console_->plot(172 + x, y, (x + y) % 8);
  }

  fs::path folder_;
  FixedClock clock_{{"12:00:00"}};
  ScriptedRandom random_{{0.5f}};
  FileTable files_{"."};
  std::shared_ptr<SdlWindow> window_;
  std::unique_ptr<WindowDisplay> display_;
  std::unique_ptr<WindowKeyboard> keyboard_;
  std::unique_ptr<Console> console_;
};

TEST_F(WindowDisplayTest, TypedKeysReachTheDialogue) {
  open();
  push_text("8");
  push_text("0");
  push_key(SDLK_BACKSPACE);
  push_text("1");
  push_key(SDLK_RETURN);
  EXPECT_EQ(console_->read_number("COUNT"), 81.0f);
  EXPECT_EQ(console_->text().row_bytes(1).substr(0, 10), "COUNT? 81 ");

  push_text("ｱ道");
  push_key(SDLK_KP_ENTER);
  EXPECT_EQ(console_->read_text("NAME"), sjis("ｱ道"));

  push_key(SDLK_DOWN);
  EXPECT_EQ(console_->read_text("SELECT ", true), std::string(1, kDownArrowCode));
}

TEST_F(WindowDisplayTest, CtrlCAndClosingTheWindowInterruptAWait) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  struct Case {
    const char* name;
    std::function<void()> send;
  } cases[] = {
      {"ctrl-c", [] { push_key(SDLK_c, KMOD_RCTRL); }},
      {"quit", [&] { push(quit); }},
      {"close",
       [&] {
         SDL_Event close{};
         close.type = SDL_WINDOWEVENT;
         close.window.event = SDL_WINDOWEVENT_CLOSE;
         close.window.windowID = sdl().GetWindowID(window_->handle());
         push(close);
       }},
  };
  for (const auto& c : cases) {
    open();
    c.send();
    try {
      console_->read_text("SELECT ");
      ADD_FAILURE() << c.name << ": the wait went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kStatusInterrupt) << c.name;
    }
    console_.reset();
    display_.reset();
    keyboard_.reset();
    window_.reset();
  }
}

TEST_F(WindowDisplayTest, WithoutASoundDeviceTheBeepSaysNothing) {
  // ALSA asked for a card that is not there reports it on standard error, line by line.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "hw:97", 1);
  FILE* errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  int saved = ::dup(2);
  ::dup2(::fileno(errors), 2);
  open();
  console_->beep();
  console_->beep();
  TearDown();
  ::dup2(saved, 2);
  ::close(saved);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("AUDIODEV");
  std::rewind(errors);
  std::string written;
  for (int c; (c = std::fgetc(errors)) != EOF;) written += static_cast<char>(c);
  std::fclose(errors);
  EXPECT_EQ(written, "");
}

TEST_F(WindowDisplayTest, ClosingTheWindowInterruptsALongRun) {
  open();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  try {
    while (std::chrono::steady_clock::now() < until) {
      console_->plot(300, 200, 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the run went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kStatusInterrupt);
  }
}

TEST_F(WindowDisplayTest, WindowAndScreenshotShowTheRenderersImage) {
  open();
  draw_sample();
  push_key(SDLK_F12);
  push_key(SDLK_RETURN);
  console_->read_text("SELECT ");
  console_->locate(10, 3);
  display_->refresh(console_->text(), console_->graphics(), true);

  ScreenRenderer renderer;
  auto shot = read_png((folder_ / "KRSXSHOT-001.png").string());
  ASSERT_TRUE(shot) << shot.message();
  // The screenshot was taken while the prompt waited, before Enter ended the line.
  TextPlane at_prompt;
  at_prompt.set_colour(6);
  at_prompt.put(sjis("道 ") + "COURSE NO 1 ");
  at_prompt.new_line();
  at_prompt.put("SELECT ? ");
  EXPECT_TRUE(*shot == renderer.render(at_prompt, console_->graphics()));

  Image shown = window_->read_back();
  EXPECT_TRUE(shown == renderer.render(console_->text(), console_->graphics(), {.cursor = true}));
  EXPECT_TRUE(shown == display_->frame());
}

TEST_F(WindowDisplayTest, WindowScalesByWholeNumbers) {
  open(2);
  draw_sample();
  display_->refresh(console_->text(), console_->graphics(), true);
  Image shown = window_->read_back();
  ASSERT_EQ(shown.width(), 1280);
  ASSERT_EQ(shown.height(), 800);
  Image frame = display_->frame();
  int wrong = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1280; ++x) wrong += !(shown.at(x, y) == frame.at(x / 2, y / 2));
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowDisplayTest, ResizedWindowKeepsAWholeScaleAndTheAspect) {
  open(1);
  draw_sample();
  display_->refresh(console_->text(), console_->graphics(), true);
  sdl().SetWindowSize(window_->handle(), 1400, 850);
  window_->pump(0);
  Image shown = window_->read_back();
  ASSERT_EQ(shown.width(), 1400);
  ASSERT_EQ(shown.height(), 850);
  // Scale 2 fits (1280x800), centred with black bars of 60 and 25 pixels.
  Image frame = display_->frame();
  int wrong = 0;
  for (int y = 0; y < 850; ++y) {
    for (int x = 0; x < 1400; ++x) {
      bool inside = x >= 60 && x < 1340 && y >= 25 && y < 825;
      Rgb want = inside ? frame.at((x - 60) / 2, (y - 25) / 2) : Rgb{};
      wrong += !(shown.at(x, y) == want);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The captions stand in a strip under the screen, which F2 hides and shows; the screen above
// it is the renderer's image as before, and a screenshot has the screen alone.
TEST_F(WindowDisplayTest, CaptionsStandInAStripUnderTheScreenThatF2Toggles) {
  open(1, true);
  console_->locate(20, 1);
  push_key(SDLK_F2);
  push_key(SDLK_F2);
  push_text("Y");
  push_key(SDLK_RETURN);
  console_->print_line(sjis("道 草 水 "));
  console_->locate(14, 1);
  EXPECT_EQ(console_->read_text("SELECT "), "Y");
  Image frame = display_->frame();
  ASSERT_EQ(frame.width(), kPixelWidth);
  ASSERT_EQ(frame.height(), kPixelHeight + 6 * kCellHeight);
  Image screen = ScreenRenderer().render(console_->text(), console_->graphics());
  // The screen part, the cursor aside (the frame was drawn at the wait).
  for (int y = 0; y < kPixelHeight; ++y) {
    for (int x = 0; x < kPixelWidth; ++x) {
      if (y / kCellHeight != 13) {
        ASSERT_TRUE(frame.at(x, y) == screen.at(x, y)) << x << "," << y;
      }
    }
  }
  // The strip shows lines of text: some of its pixels are set, in the first and in the last
  // caption line (the legend).
  auto lit = [&](int line) {
    int set = 0;
    for (int y = kPixelHeight + line * kCellHeight; y < kPixelHeight + (line + 1) * kCellHeight;
         ++y)
      for (int x = 0; x < kPixelWidth; ++x) set += !(frame.at(x, y) == Rgb{});
    return set;
  };
  if (BitmapFont::standard().size() > 0) {
    EXPECT_GT(lit(0), 0);
    EXPECT_GT(lit(1), 0);
    EXPECT_EQ(lit(2), 0);
  }

  // F2 hides it: the frame is the screen alone again, and the window follows.
  push_key(SDLK_F2);
  window_->pump(0);
  EXPECT_EQ(display_->frame().height(), kPixelHeight);
}

}  // namespace
}  // namespace krsx
