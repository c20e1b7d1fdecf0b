#include "console/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "console/program_end.h"

namespace krsx {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "krsx-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string failure_of(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kStatusFailure);
      return end.reason;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
  std::filesystem::path dir_;
};

TEST_F(FilesTest, ReadsShortAtTheEndWithoutError) {
  put("data", std::string(74, 'a') + "0123456789");
  FileTable files(dir_);
  files.open("data", 1);
  files.seek(1, 75);
  EXPECT_EQ(files.read(1, 64), "0123456789");
  EXPECT_EQ(files.position(1), 85);
  EXPECT_EQ(files.read(1, 64), "");
}

TEST_F(FilesTest, OpeningAMissingFileCreatesItEmpty) {
  FileTable files(dir_);
  files.open("KRSX.MAK", 2);
  EXPECT_EQ(files.length(2), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "KRSX.MAK"));
  files.close(2);
  files.remove("KRSX.MAK");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.MAK"));
}

TEST_F(FilesTest, NamesMatchWhateverTheirCase) {
  put("KRSX.LB5", "series");
  FileTable files(dir_);
  files.open("krsx.LB5", 1);
  EXPECT_EQ(files.length(1), 6);
  files.close(1);
  EXPECT_TRUE(files.exists("krsx.lb5"));
  files.remove("Krsx.Lb5");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.LB5"));
}

TEST_F(FilesTest, WritesAtExplicitPositionsAndExtends) {
  FileTable files(dir_);
  files.open("out", 2);
  files.write(2, 1, "abcdef");
  files.write(2, 3, "XY");
  EXPECT_EQ(files.position(2), 5);
  files.write(2, 10, "!");
  EXPECT_EQ(files.length(2), 10);
  files.seek(2, 1);
  EXPECT_EQ(files.read(2, 10), std::string("abXYef\0\0\0!", 10));
}

TEST_F(FilesTest, CloseOfANumberNotOpenIsPassedOver) {
  FileTable files(dir_);
  files.open("one", 1);
  files.close(1);
  files.close(2);
  files.close(1);
  EXPECT_FALSE(files.is_open(1));
}

TEST_F(FilesTest, FailuresNameTheFileAndTheCause) {
  FileTable files(dir_);
  EXPECT_EQ(failure_of([&] { files.remove("KRSXLIB.M07"); }),
            "KRSXLIB.M07: cannot delete: No such file or directory");
  std::filesystem::create_directory(dir_ / "KRSX.MAK");
  EXPECT_EQ(failure_of([&] { files.open("KRSX.MAK", 2); }), "KRSX.MAK: cannot open: Is a directory");
  EXPECT_NE(failure_of([&] { files.read(1, 5); }).find("not open"), std::string::npos);
}

TEST_F(FilesTest, AbandoningRemovesOnlyTheUnfinishedFile) {
  put("KRSXLIB.HED", "header");
  FileTable files(dir_);
  files.open("KRSXLIB.M03", 2);
  files.write(2, 1, "partial");
  files.set_unfinished("KRSXLIB.M03");
  files.abandon_unfinished();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSXLIB.M03"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "KRSXLIB.HED"));
  EXPECT_FALSE(files.is_open(2));
}

}  // namespace
}  // namespace krsx
