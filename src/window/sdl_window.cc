#include "window/sdl_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "console/screen.h"
#include "window/sdl_api.h"
#include "window/window_keys.h"
#include "base/index.h"

namespace krsx {
namespace {

constexpr int kToneHertz = 2000;
constexpr int kToneMilliseconds = 120;
constexpr int kGapMilliseconds = 60;  // so that two beeps in a row are heard as two

int fitting_scale(int requested) {
  if (requested > 0) return requested;
  SDL_Rect usable;
  if (sdl().GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = std::min(usable.w * 9 / 10 / kPixelWidth, usable.h * 9 / 10 / kPixelHeight);
  return std::max(scale, 1);
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Standard error pointed at /dev/null while it lives: the sound libraries under SDL report a
// missing sound device there, line by line, and the run has nothing to say about it.
class QuietStandardError {
 public:
  QuietStandardError() {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

Result<void> display_available() {
  // SDL_VIDEODRIVER names a driver on purpose (the offscreen driver of the tests, say).
  if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return {};
  // SDL would fall back to its offscreen driver: a window nobody sees, waiting for keys.
  return Error{"no display: set DISPLAY, or run without --display=window"};
}

// SDL's drivers without a screen, to which it falls back when no display answers.
bool shows_a_window(const char* driver) {
  std::string name = driver ? driver : "";
  return !name.empty() && name != "offscreen" && name != "dummy" && name != "evdev";
}

}  // namespace

Result<std::unique_ptr<SdlWindow>> SdlWindow::open(const WindowOptions& options) {
  if (Result<void> display = display_available(); !display) return display.error();
  if (Result<const SdlApi*> loaded = load_sdl(); !loaded) {
    return Error{"--display=window: " + loaded.message()};
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow(options));
  if (Result<void> created = window->create(); !created) return created.error();
  return window;
}

Result<void> SdlWindow::create() {
  sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  int status;
  {
    QuietStandardError quiet;  // the Wayland library complains there when it finds no display
    status = sdl().Init(SDL_INIT_VIDEO);
  }
  if (status != 0) return Error{std::string("cannot open a window: ") + sdl().GetError()};
  if (!set("SDL_VIDEODRIVER") && !shows_a_window(sdl().GetCurrentVideoDriver())) {
    // The display named could not be reached, and SDL fell back to a window nobody sees.
    return Error{"no display could be reached: check DISPLAY, or run without --display=window"};
  }
  int scale = fitting_scale(options_.scale);
  window_ =
      sdl().CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kPixelWidth * scale, kPixelHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = sdl().CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   kPixelWidth, kPixelHeight);
  }
  if (!texture_) return Error{std::string("cannot open a window: ") + sdl().GetError()};
  sdl().SetWindowMinimumSize(window_, kPixelWidth, kPixelHeight);
  sdl().RenderSetLogicalSize(renderer_, kPixelWidth, kPixelHeight);
  sdl().RenderSetIntegerScale(renderer_, SDL_TRUE);
  sdl().StartTextInput();
  show(Image(kPixelWidth, kPixelHeight));
  return {};
}

SdlWindow::~SdlWindow() {
  QuietStandardError quiet;
  if (audio_) sdl().CloseAudioDevice(audio_);
  if (texture_) sdl().DestroyTexture(texture_);
  if (renderer_) sdl().DestroyRenderer(renderer_);
  if (window_) {
    sdl().StopTextInput();
    sdl().DestroyWindow(window_);
  }
  sdl().Quit();
}

// A frame of another height (the captions' strip shown or hidden) gets a texture of its size,
// and the window keeps its scale.
void SdlWindow::show(const Image& frame) {
  if (frame.height() != frame_height_ && frame.height() > 0) {
    SDL_Texture* texture = sdl().CreateTexture(
        renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kPixelWidth, frame.height());
    if (texture == nullptr) return;
    sdl().DestroyTexture(texture_);
    texture_ = texture;
    int width = 0, height = 0;
    sdl().GetRendererOutputSize(renderer_, &width, &height);
    const int scale = std::max(1, std::min(width / kPixelWidth, height / frame_height_));
    frame_height_ = frame.height();
    sdl().SetWindowMinimumSize(window_, kPixelWidth, frame_height_);
    sdl().RenderSetLogicalSize(renderer_, kPixelWidth, frame_height_);
    sdl().SetWindowSize(window_, kPixelWidth * scale, frame_height_ * scale);
  }
  sdl().UpdateTexture(texture_, nullptr, frame.bytes().data(), frame.width() * 3);
  redraw();
}

void SdlWindow::redraw() {
  sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl().RenderClear(renderer_);
  sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
  sdl().RenderPresent(renderer_);
}

void SdlWindow::pump(int wait_ms) {
  SDL_Event event;
  bool got = wait_ms == 0  ? sdl().PollEvent(&event) != 0
             : wait_ms < 0 ? sdl().WaitEvent(&event) != 0
                           : sdl().WaitEventTimeout(&event, wait_ms) != 0;
  while (got) {
    handle(event);
    got = sdl().PollEvent(&event) != 0;
  }
}

void SdlWindow::handle(const SDL_Event& event) {
  if (is_screenshot_request(event)) {
    if (screenshot_) screenshot_();
    return;
  }
  if (is_captions_toggle(event)) {
    if (captions_toggle_) captions_toggle_();
    return;
  }
  if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
    redraw();
    return;
  }
  for (Key& key : keys_from_event(event)) {
    if (key.kind == Key::Kind::interrupt) ++interrupts_queued_;
    keys_.push_back(std::move(key));
  }
}

Key SdlWindow::take_key() {
  if (keys_.empty()) return Key{};
  Key key = std::move(keys_.front());
  keys_.pop_front();
  if (key.kind == Key::Kind::interrupt) --interrupts_queued_;
  return key;
}

void SdlWindow::open_audio() {
  audio_tried_ = true;
  QuietStandardError quiet;
  if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  audio_ = sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!audio_) return;
  audio_rate_ = have.freq;
  sdl().PauseAudioDevice(audio_, 0);
}

// A square wave, like the old machine's buzzer. Without a sound device the beep is silent.
void SdlWindow::beep() {
  if (!audio_tried_) open_audio();
  if (!audio_) return;
  // A long run of beeps must not pile up seconds of sound.
  if (sdl().GetQueuedAudioSize(audio_) > static_cast<Uint32>(audio_rate_) * 2) return;
  int tone = audio_rate_ * kToneMilliseconds / 1000;
  int gap = audio_rate_ * kGapMilliseconds / 1000;
  std::vector<Sint16> samples(as_index(tone + gap), 0);
  int half_period = std::max(1, audio_rate_ / (2 * kToneHertz));
  for (int i = 0; i < tone; ++i) samples[as_index(i)] = (i / half_period) % 2 ? 3000 : -3000;
  sdl().QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

void SdlWindow::set_text_cursor(int x, int y, int width, int height) {
  int left = 0, top = 0, right = 0, bottom = 0;
  sdl().RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &left, &top);
  sdl().RenderLogicalToWindow(renderer_, static_cast<float>(x + width),
                              static_cast<float>(y + height), &right, &bottom);
  SDL_Rect rect{left, top, right - left, bottom - top};
  sdl().SetTextInputRect(&rect);
}

void SdlWindow::set_status(const std::string& status) {
  std::string title = options_.title;
  if (!status.empty()) title += " - " + status;
  sdl().SetWindowTitle(window_, title.c_str());
}

Image SdlWindow::read_back() {
  int width = 0, height = 0;
  sdl().GetRendererOutputSize(renderer_, &width, &height);
  sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl().RenderClear(renderer_);
  sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
  Image image(width, height);
  // The logical size would clip the read to the frame; read the whole output instead.
  sdl().RenderSetLogicalSize(renderer_, 0, 0);
  sdl().RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.bytes().data(),
                         width * 3);
  sdl().RenderSetLogicalSize(renderer_, kPixelWidth, frame_height_);
  sdl().RenderSetIntegerScale(renderer_, SDL_TRUE);
  sdl().RenderPresent(renderer_);
  return image;
}

}  // namespace krsx
