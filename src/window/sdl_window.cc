#include "window/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/screen.h"
#include "window/window_keys.h"

namespace krsx {
namespace {

constexpr int kToneHertz = 2000;
constexpr int kToneMilliseconds = 120;
constexpr int kGapMilliseconds = 60;  // so that two beeps in a row are heard as two

int fitting_scale(int requested) {
  if (requested > 0) return requested;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  int scale = std::min(usable.w * 9 / 10 / kPixelWidth, usable.h * 9 / 10 / kPixelHeight);
  return std::max(scale, 1);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<SdlWindow> window(new SdlWindow(options));
  if (!window->create(error)) return nullptr;
  return window;
}

bool SdlWindow::create(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  int scale = fitting_scale(options_.scale);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, kPixelWidth * scale, kPixelHeight * scale,
                             SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 kPixelWidth, kPixelHeight);
  }
  if (!texture_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kPixelWidth, kPixelHeight);
  SDL_RenderSetLogicalSize(renderer_, kPixelWidth, kPixelHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_StartTextInput();
  show(Image(kPixelWidth, kPixelHeight));
  return true;
}

SdlWindow::~SdlWindow() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  SDL_Quit();
}

void SdlWindow::show(const Image& frame) {
  SDL_UpdateTexture(texture_, nullptr, frame.bytes().data(), frame.width() * 3);
  redraw();
}

void SdlWindow::redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::pump(int wait_ms) {
  SDL_Event event;
  bool got = wait_ms == 0 ? SDL_PollEvent(&event) != 0
             : wait_ms < 0 ? SDL_WaitEvent(&event) != 0
                           : SDL_WaitEventTimeout(&event, wait_ms) != 0;
  while (got) {
    handle(event);
    got = SDL_PollEvent(&event) != 0;
  }
}

void SdlWindow::handle(const SDL_Event& event) {
  if (is_screenshot_request(event)) {
    if (screenshot_) screenshot_();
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
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!audio_) return;
  audio_rate_ = have.freq;
  SDL_PauseAudioDevice(audio_, 0);
}

// A square wave, like the old machine's buzzer. Without a sound device the beep is silent.
void SdlWindow::beep() {
  if (!audio_tried_) open_audio();
  if (!audio_) return;
  // A long run of beeps must not pile up seconds of sound.
  if (SDL_GetQueuedAudioSize(audio_) > static_cast<Uint32>(audio_rate_) * 2) return;
  int tone = audio_rate_ * kToneMilliseconds / 1000;
  int gap = audio_rate_ * kGapMilliseconds / 1000;
  std::vector<Sint16> samples(tone + gap, 0);
  int half_period = std::max(1, audio_rate_ / (2 * kToneHertz));
  for (int i = 0; i < tone; ++i) samples[i] = (i / half_period) % 2 ? 3000 : -3000;
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
}

void SdlWindow::set_text_cursor(int x, int y, int width, int height) {
  int left = 0, top = 0, right = 0, bottom = 0;
  SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &left, &top);
  SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x + width),
                            static_cast<float>(y + height), &right, &bottom);
  SDL_Rect rect{left, top, right - left, bottom - top};
  SDL_SetTextInputRect(&rect);
}

void SdlWindow::set_status(const std::string& status) {
  std::string title = options_.title;
  if (!status.empty()) title += " - " + status;
  SDL_SetWindowTitle(window_, title.c_str());
}

Image SdlWindow::read_back() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  Image image(width, height);
  // The logical size would clip the read to the frame; read the whole output instead.
  SDL_RenderSetLogicalSize(renderer_, 0, 0);
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.bytes().data(), width * 3);
  SDL_RenderSetLogicalSize(renderer_, kPixelWidth, kPixelHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_RenderPresent(renderer_);
  return image;
}

}  // namespace krsx
