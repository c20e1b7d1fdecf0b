// The SDL functions the window uses, reached through a table filled at run time from
// libSDL2-2.0.so.0. The programs do not link SDL: the library and everything it pulls in (X11,
// Wayland, the sound servers) are loaded only when a window is asked for, so a run in a terminal
// or a pipe neither pays for them nor needs them installed. The SDL headers give the types of
// the functions, so a call through the table is checked like a direct call.
#pragma once

#include <SDL.h>

#include <string>

#include "base/result.h"

namespace krsx {

// Every SDL function called from this folder and its tests, without the SDL_ prefix.
// clang-format off
#define KRSX_SDL_FUNCTIONS(X)                                                                   \
  X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)     \
  X(DestroyTexture) X(DestroyWindow) X(GetCurrentVideoDriver) X(GetDisplayUsableBounds)          \
  X(GetError)                                                                                   \
  X(GetQueuedAudioSize) X(GetRendererOutputSize) X(GetTicks64) X(GetWindowID) X(Init)           \
  X(InitSubSystem) X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(PushEvent)             \
  X(QueueAudio) X(Quit) X(RenderClear) X(RenderCopy) X(RenderLogicalToWindow)                   \
  X(RenderPresent) X(RenderReadPixels) X(RenderSetIntegerScale) X(RenderSetLogicalSize)         \
  X(SetHint) X(SetRenderDrawColor) X(SetTextInputRect) X(SetWindowMinimumSize)                  \
  X(SetWindowSize) X(SetWindowTitle) X(StartTextInput) X(StopTextInput) X(UpdateTexture)        \
  X(WaitEvent) X(WaitEventTimeout)
// clang-format on

struct SdlApi {
#define KRSX_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  KRSX_SDL_FUNCTIONS(KRSX_SDL_MEMBER)
#undef KRSX_SDL_MEMBER
};

inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The table filled from the named shared library; "cannot load <library>: <why>" when the
// library cannot be opened or lacks one of the functions. A library once opened stays loaded
// for the life of the process.
Result<SdlApi> load_sdl_api(const char* library);

// The process's table, loaded from kSdlLibrary on the first call (later calls give the same
// answer); the reason when SDL cannot be loaded.
Result<const SdlApi*> load_sdl();

// The table after load_sdl has succeeded; everything that holds an SdlWindow may use it.
const SdlApi& sdl();

}  // namespace krsx
