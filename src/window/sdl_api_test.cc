#include "window/sdl_api.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

TEST(SdlApiTest, LoadsEveryFunctionFromLibSdl) {
  std::string error;
  const SdlApi* api = load_sdl(error);
  ASSERT_NE(api, nullptr) << error;
  EXPECT_EQ(api, load_sdl(error));
#define KRSX_EXPECT_FILLED(name) EXPECT_NE(api->name, nullptr) << #name;
  KRSX_SDL_FUNCTIONS(KRSX_EXPECT_FILLED)
#undef KRSX_EXPECT_FILLED
}

// A library that is missing, or one that is there but is not SDL, is refused with the reason and
// leaves the table as it was.
TEST(SdlApiTest, LibraryThatCannotServeIsRefusedWithTheReason) {
  struct Case {
    const char* library;
    const char* reason;
  } cases[] = {
      {"libkrsx-no-such-library.so.0", "libkrsx-no-such-library.so.0: cannot open shared object"},
      {"libc.so.6", "undefined symbol: SDL_"},
  };
  for (const auto& c : cases) {
    SdlApi api;
    std::string error;
    EXPECT_FALSE(load_sdl_api(c.library, api, error)) << c.library;
    EXPECT_EQ(error.rfind(std::string("cannot load ") + c.library + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(api.Init, nullptr) << c.library;
  }
}

}  // namespace
}  // namespace krsx
