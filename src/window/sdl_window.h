// The SDL window that the window display and the window keyboard share: one window showing a
// 640x400 frame scaled by the largest whole number that fits (the aspect kept, black bars
// around), resizable but never smaller than the frame; the keys of its events queued in order;
// and a short tone for the beep, the sound device opened on the first beep with standard error
// silenced (the sound libraries report a missing device there) and the tone skipped where it
// cannot be opened. SDL's own signal handlers are switched off, so Ctrl-C in the
// launching terminal still ends the run the usual way. Everything runs on the calling thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "base/result.h"
#include "image/image.h"

namespace krsx {

struct WindowOptions {
  std::string title = "KRSX";
  // The first scale of the window; 0 picks the largest whole number that fits the desktop.
  int scale = 0;
  // Where F12 writes its screenshots.
  std::filesystem::path screenshot_folder = ".";
};

class SdlWindow {
 public:
  // The reason instead when libSDL2 cannot be loaded (see sdl_api.h) or has no display to open
  // a window on. Neither DISPLAY nor WAYLAND_DISPLAY set means no display, unless
  // SDL_VIDEODRIVER names a driver on purpose: SDL would otherwise fall back to an offscreen
  // window that nobody can see or type into.
  static Result<std::unique_ptr<SdlWindow>> open(const WindowOptions& options);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  const WindowOptions& options() const { return options_; }

  // Shows a frame 640 pixels wide (400 high, more with the captions' strip) and keeps it for
  // redrawing after exposure or a resize; a frame of another height resizes the window to it.
  void show(const Image& frame);
  // Takes the waiting events, first waiting up to wait_ms (0: not at all, -1: for ever) for one.
  void pump(int wait_ms);
  // The oldest queued key, or a Key of kind none.
  Key take_key();
  // True when an interrupt (Ctrl-C, closing the window) has been queued and not yet taken.
  bool interrupt_queued() const { return interrupts_queued_ > 0; }

  // Where typing goes, in frame pixels, so that an input method shows its window beside it.
  void set_text_cursor(int x, int y, int width, int height);

  void beep();
  // Called for F12.
  void set_screenshot_handler(std::function<void()> handler) { screenshot_ = std::move(handler); }
  // Called for F2.
  void set_captions_toggle(std::function<void()> handler) { captions_toggle_ = std::move(handler); }
  // Shown after the title, e.g. the name of the last screenshot.
  void set_status(const std::string& status);

  // What the window shows now, at its output size in pixels (for tests).
  Image read_back();
  SDL_Window* handle() const { return window_; }

 private:
  explicit SdlWindow(const WindowOptions& options) : options_(options) {}
  Result<void> create();
  void redraw();
  void handle(const SDL_Event& event);
  void open_audio();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  int audio_rate_ = 0;
  std::deque<Key> keys_;
  int interrupts_queued_ = 0;
  std::function<void()> screenshot_;
  std::function<void()> captions_toggle_;
  int frame_height_ = kPixelHeight;
};

}  // namespace krsx
