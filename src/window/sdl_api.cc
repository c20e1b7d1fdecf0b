#include "window/sdl_api.h"

#include <dlfcn.h>

#include <cstdlib>

namespace krsx {
namespace {

std::string last_dl_error() {
  const char* why = ::dlerror();
  return why ? why : "unknown error";
}

const Result<SdlApi>& loaded_sdl() {
  static const Result<SdlApi> loaded = load_sdl_api(kSdlLibrary);
  return loaded;
}

}  // namespace

Result<SdlApi> load_sdl_api(const char* library) {
  // Never closed: SDL keeps threads and exit handlers of its own that must not lose their code.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Error{std::string("cannot load ") + library + ": " + last_dl_error()};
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
    Error error{std::string("cannot load ") + library + ": " + last_dl_error()};
    ::dlclose(handle);  // nothing of it has run yet
    return error;
  }
  return filled;
}

Result<const SdlApi*> load_sdl() {
  const Result<SdlApi>& loaded = loaded_sdl();
  if (!loaded) return loaded.error();
  return &*loaded;
}

const SdlApi& sdl() {
  const Result<SdlApi>& loaded = loaded_sdl();
  if (!loaded) std::abort();  // a window exists only once SDL is loaded
  return *loaded;
}

}  // namespace krsx
