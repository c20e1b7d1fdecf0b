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

// What a name is (and whether it is there) is looked at once, and again after each change of that
// name made through the page's file system: a rename over it, a remove, a create, also one named
// with a folder part.
TEST_F(PageFileSystemTest, WhatANameIsFollowsTheChangesMadeThroughIt) {
  PageFileSystem page(folder_);
  int error = 0;
  ASSERT_NE(page.open_or_create("A", error), nullptr) << error;
  const FileIdentity first = page.identify("A");
  ASSERT_EQ(first.kind, FileIdentity::Kind::regular);
  EXPECT_EQ(page.identify("B").kind, FileIdentity::Kind::none);

  ASSERT_NE(page.create_new("B", error), nullptr) << error;
  const FileIdentity second = page.identify("B");
  EXPECT_EQ(second.kind, FileIdentity::Kind::regular) << "created";
  EXPECT_FALSE(second.same_file(first));

  ASSERT_EQ(page.rename("B", "A"), 0);
  EXPECT_TRUE(page.identify("A").same_file(second)) << "renamed over";
  EXPECT_EQ(page.identify("B").kind, FileIdentity::Kind::none) << "renamed away";

  ASSERT_EQ(page.rename("./A", "C"), 0);
  EXPECT_EQ(page.identify("A").kind, FileIdentity::Kind::none) << "renamed with a folder part";
  EXPECT_TRUE(page.identify("C").same_file(second));

  ASSERT_EQ(page.remove("C"), 0);
  EXPECT_EQ(page.identify("C").kind, FileIdentity::Kind::none) << "removed";
  EXPECT_FALSE(page.exists("C"));
  ASSERT_NE(page.open_or_create("C", error), nullptr) << error;
  EXPECT_EQ(page.identify("C").kind, FileIdentity::Kind::regular) << "made again";
  EXPECT_TRUE(page.exists("C"));
}

// An opened file tells what it is, and the listing the kinds of its names, as the real folder's
// do: the file table then looks at no name of its own.
TEST_F(PageFileSystemTest, OpenedFilesAndTheListingTellWhatTheyAre) {
  PageFileSystem page(folder_);
  int error = 0;
  std::unique_ptr<OpenedFile> file = page.open_or_create("KRSXLIB.M01", error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->identity().same_file(page.identify("KRSXLIB.M01")));
  const std::vector<ListedName> listed = page.list_with_kinds();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "KRSXLIB.M01");
  EXPECT_EQ(listed[0].kind, FileIdentity::Kind::regular);
}

}  // namespace
}  // namespace krsx::web
