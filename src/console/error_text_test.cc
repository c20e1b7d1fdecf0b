#include "console/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace krsx {
namespace {

// The messages of a failing file operation must read in every build as they read natively.
TEST(ErrorText, WordsTheFileErrorsAsGlibcDoes) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {
      {EIO, "Input/output error"},           {ENOSPC, "No space left on device"},
      {EACCES, "Permission denied"},         {EISDIR, "Is a directory"},
      {ENOENT, "No such file or directory"}, {EFBIG, "File too large"},
      {EROFS, "Read-only file system"},      {EDQUOT, "Disk quota exceeded"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.error), c.text) << c.error;
}

#ifdef __GLIBC__
// Where the C library is glibc, every number reads as its strerror reads, listed or not.
TEST(ErrorText, AgreesWithGlibcForEveryNumber) {
  for (int error = 1; error < 134; ++error) {
    // Copied at once: glibc's next strerror call may reuse (or free) the text it gave.
    const std::string expected = std::strerror(error);
    EXPECT_EQ(error_text(error), expected) << error;
  }
}
#endif

}  // namespace
}  // namespace krsx
