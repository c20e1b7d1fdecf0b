/*
 * Checks PNG writing and reading by round trips through files and memory, then the error messages,
 * the size limit and the clipping of fill_rect(). Tests that need files get a fresh temporary
 * folder each from the fixture.
 */
#include "image/png_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace krsx {
namespace {

namespace fs = std::filesystem;

class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("krsx_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const char* name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

// Opposite corners and channels differ, so a flip or a swap of red and blue would show. Rows are 7
// * 3 = 21 bytes, which would expose padding to a multiple of 4.
Image sample() {
  Image image(7, 3, Rgb{1, 2, 3});
  image.set(0, 0, Rgb{255, 0, 0});
  image.set(6, 2, Rgb{0, 0, 255});
  image.fill_rect(2, 1, 3, 1, Rgb{10, 200, 30});
  return image;
}

TEST_F(PngFileTest, WrittenImageReadsBackPixelForPixel) {
  ASSERT_EQ(write_png(path("a.png"), sample()).message(), "");
  auto back = read_png(path("a.png"));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, sample());
}

TEST_F(PngFileTest, EncodedBytesAreAPngFileOfTheSameImage) {
  auto encoded = encode_png(sample());
  ASSERT_TRUE(encoded.ok());
  const std::string& bytes = *encoded;
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(path("m.png"), std::ios::binary) << bytes;
  auto back = read_png(path("m.png"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, sample());
  auto decoded = decode_png(bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, sample());
  // 40 bytes hold the 8-byte signature and the 25-byte IHDR chunk, and end 7 bytes into the next
  // chunk.
  EXPECT_FALSE(decode_png(bytes.substr(0, 40)));
  EXPECT_FALSE(decode_png(""));
}

TEST_F(PngFileTest, ErrorsNameTheFile) {
  std::ofstream(path("junk.png")) << "not a picture at all";
  struct Case {
    std::string path;
  } cases[] = {{path("missing.png")}, {path("junk.png")}};
  for (const auto& c : cases) {
    auto got = read_png(c.path);
    ASSERT_TRUE(!got.ok()) << c.path;
    EXPECT_NE(got.message().find(c.path), std::string::npos);
  }
  Result<void> error = write_png(path("no/such/folder/x.png"), sample());
  EXPECT_NE(error.message().find("no/such/folder/x.png"), std::string::npos);
  // A default Image is 0 x 0, which write_png() refuses before it calls libpng.
  EXPECT_NE(write_png(path("empty.png"), Image()).message(), "");
}

TEST_F(PngFileTest, OversizedImageIsRefusedBeforeItsPixelsAreAllocated) {
  // The width exceeds the 16384 limit for reading, while the single row keeps the picture at 60000
  // bytes.
  ASSERT_EQ(write_png(path("wide.png"), Image(20000, 1)).message(), "");
  auto got = read_png(path("wide.png"));
  ASSERT_TRUE(!got.ok());
  EXPECT_NE(got.message().find("too large"), std::string::npos);
}

TEST(ImageTest, FillRectIsClippedToTheImage) {
  Image image(4, 4);
  // Columns -2..7 are cut to 0..3 and rows 3..7 to row 3 alone.
  image.fill_rect(-2, 3, 10, 5, Rgb{9, 9, 9});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(image.at(x, y), (y == 3 ? Rgb{9, 9, 9} : Rgb{})) << x << "," << y;
}

}  // namespace
}  // namespace krsx
