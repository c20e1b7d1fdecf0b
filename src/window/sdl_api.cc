#include "window/sdl_api.h"

#include <dlfcn.h>

#include <cstdlib>

namespace krsx {
namespace {

std::string last_dl_error() {
  const char* why = ::dlerror();
  return why ? why : "unknown error";
}

struct LoadedSdl {
  SdlApi api;
  bool loaded = false;
  std::string error;
};

const LoadedSdl& loaded_sdl() {
  static const LoadedSdl loaded = [] {
    LoadedSdl result;
    result.loaded = load_sdl_api(kSdlLibrary, result.api, result.error);
    return result;
  }();
  return loaded;
}

}  // namespace

bool load_sdl_api(const char* library, SdlApi& api, std::string& error) {
  // Never closed: SDL keeps threads and exit handlers of its own that must not lose their code.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = std::string("cannot load ") + library + ": " + last_dl_error();
    return false;
  }
  SdlApi filled;
  bool complete = true;
#define KRSX_SDL_LOOKUP(name)                                                             \
  if (complete) {                                                                         \
    filled.name = reinterpret_cast<decltype(filled.name)>(::dlsym(handle, "SDL_" #name)); \
    if (!filled.name) complete = false;                                                   \
  }
  KRSX_SDL_FUNCTIONS(KRSX_SDL_LOOKUP)
#undef KRSX_SDL_LOOKUP
  if (!complete) {
    error = std::string("cannot load ") + library + ": " + last_dl_error();
    ::dlclose(handle);  // nothing of it has run yet
    return false;
  }
  api = filled;
  return true;
}

const SdlApi* load_sdl(std::string& error) {
  const LoadedSdl& loaded = loaded_sdl();
  if (!loaded.loaded) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

const SdlApi& sdl() {
  const LoadedSdl& loaded = loaded_sdl();
  if (!loaded.loaded) std::abort();  // a window exists only once SDL is loaded
  return loaded.api;
}

}  // namespace krsx
