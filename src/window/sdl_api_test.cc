#include "window/sdl_api.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

TEST(SdlApiTest, LoadsEveryFunctionFromLibSdl) {
  Result<const SdlApi*> loaded = load_sdl();
  ASSERT_TRUE(loaded) << loaded.message();
  const SdlApi* api = *loaded;
  EXPECT_EQ(api, *load_sdl());
#define KRSX_EXPECT_FILLED(name) EXPECT_NE(api->name, nullptr) << #name;
  KRSX_SDL_FUNCTIONS(KRSX_EXPECT_FILLED)
#undef KRSX_EXPECT_FILLED
}

// A library that is missing, or one that is there but is not SDL, is refused with the reason.
TEST(SdlApiTest, LibraryThatCannotServeIsRefusedWithTheReason) {
  struct Case {
    const char* library;
    const char* reason;
  } cases[] = {
      {"libkrsx-no-such-library.so.0", "libkrsx-no-such-library.so.0: cannot open shared object"},
      {"libc.so.6", "undefined symbol: SDL_"},
  };
  for (const auto& c : cases) {
    Result<SdlApi> api = load_sdl_api(c.library);
    ASSERT_FALSE(api) << c.library;
    const std::string error = api.message();
    EXPECT_EQ(error.rfind(std::string("cannot load ") + c.library + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace krsx
