#include "web/page_file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/files.h"

namespace krsx::web {
namespace {

class PageFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "krsx-page-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string contents(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

// Every room asked for is held, at any offset and length, whatever the folder below could hold.
TEST_F(PageFileSystemTest, HoldsEveryRoomAskedFor) {
  PageFileSystem page(folder_);
  int error = 0;
  std::unique_ptr<OpenedFile> file = page.open_or_create("KRSX.MAK", error);
  ASSERT_NE(file, nullptr) << error;
  struct Case {
    std::int64_t offset;
    std::int64_t length;
  };
  for (const Case& c : {Case{0, 1}, Case{4096, 1 << 20}, Case{1LL << 40, 1LL << 30}}) {
    const IoResult held = file->reserve(c.offset, c.length);
    EXPECT_EQ(held.error, 0);
    EXPECT_EQ(held.count, c.length);
  }
}

// The file table's buffered writes in held room reach the folder whole once it settles, and a
// missing file is still the folder's failure.
TEST_F(PageFileSystemTest, WritesReachTheFolderAndFailuresStayTheFolders) {
  PageFileSystem page(folder_);
  {
    FileTable files(page);
    files.hold_writes_in_reserved_room();
    files.open("KRSX.MAK", 1);
    for (int row = 0; row < 100; ++row) files.write(1, row * 3 + 1, "abc");
    files.close(1);
  }
  std::string expected;
  for (int row = 0; row < 100; ++row) expected += "abc";
  EXPECT_EQ(contents("KRSX.MAK"), expected);
  int error = 0;
  EXPECT_EQ(page.open_for_reading("MISSING", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace krsx::web
