// The real folder and the folder in memory answer the file table's calls alike; the same cases
// run on both.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "testing/fakes/memory_file_system.h"
#include "console/posix_file_system.h"
#include "testing/case_names.h"

namespace krsx {
namespace {

// What a test needs of either kind of folder: the file system itself, and a way to put a subfolder
// in it, for which FileSystem has no call.
struct Folder {
  virtual ~Folder() = default;
  virtual FileSystem& system() = 0;
  virtual void make_folder(const std::string& name) = 0;
};

struct RealFolder : Folder {
  RealFolder() {
    // mkdtemp writes the unique name over the six X characters, so it needs a writable string; the
    // new folder keeps runs apart.
    std::string pattern = (std::filesystem::temp_directory_path() / "krsx-fs-XXXXXX").string();
    path = mkdtemp(pattern.data());
    posix = std::make_unique<PosixFileSystem>(path);
  }
  ~RealFolder() override { std::filesystem::remove_all(path); }
  FileSystem& system() override { return *posix; }
  void make_folder(const std::string& name) override {
    std::filesystem::create_directory(path / name);
  }
  std::filesystem::path path;
  std::unique_ptr<PosixFileSystem> posix;
};

struct InMemory : Folder {
  FileSystem& system() override { return memory; }
  void make_folder(const std::string& name) override { memory.make_folder(name); }
  MemoryFileSystem memory;
};

// The parameter is a function that makes a folder, not a folder, so each test starts with an empty
// one of its own.
class FileSystems : public ::testing::TestWithParam<std::function<std::unique_ptr<Folder>()>> {
 protected:
  void SetUp() override { folder_ = GetParam()(); }
  FileSystem& fs() { return folder_->system(); }
  std::unique_ptr<OpenedFile> open(const std::string& name) {
    int error = 0;
    auto file = fs().open_or_create(name, error);
    EXPECT_TRUE(file) << name << ": " << error;
    return file;
  }
  // Cuts the string to the count that was read, so a read across the end shows as a shorter
  // string: 64 bytes asked at offset 8 of a 10-byte file give 2.
  std::string read(OpenedFile& file, std::int64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    IoResult got = file.read_at(offset, bytes.data(), size);
    EXPECT_EQ(got.error, 0);
    bytes.resize(static_cast<std::size_t>(got.count));
    return bytes;
  }
  std::unique_ptr<Folder> folder_;
};

TEST_P(FileSystems, CreatesWritesAtOffsetsAndReadsBack) {
  EXPECT_FALSE(fs().exists("KRSX.MAK"));
  auto file = open("KRSX.MAK");
  EXPECT_TRUE(fs().exists("KRSX.MAK"));
  EXPECT_FALSE(fs().exists("krsx.mak"));  // names are exact here
  EXPECT_EQ(file->size().count, 0);
  EXPECT_EQ(file->write_at(0, "abcdef", 6).count, 6);
  EXPECT_EQ(file->write_at(9, "!", 1).count, 1);  // past the end: a gap of zero bytes
  EXPECT_EQ(file->size().count, 10);
  // The length 10 is given because a plain literal would end at the first zero byte: letters at
  // offsets 0 to 5, the gap at 6 to 8, "!" at 9.
  EXPECT_EQ(read(*file, 0, 64), std::string("abcdef\0\0\0!", 10));
  EXPECT_EQ(read(*file, 8, 64), std::string("\0!", 2));
  EXPECT_EQ(read(*file, 10, 64), "");
  // Opened again, the file keeps its bytes.
  file.reset();
  // The temporary file lives until the whole statement ends, so the reference read() takes stays
  // good.
  EXPECT_EQ(read(*open("KRSX.MAK"), 0, 3), "abc");
}

TEST_P(FileSystems, ListsAndRemovesNames) {
  // The returned file is dropped at once, which closes it; the name stays in the folder.
  open("KRSXLIB.HED");
  open("KRSXLIB.M01");
  folder_->make_folder("SUB");
  std::vector<std::string> names = fs().list();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KRSXLIB.HED", "KRSXLIB.M01", "SUB"}));
  EXPECT_EQ(fs().remove("KRSXLIB.M01"), 0);
  EXPECT_FALSE(fs().exists("KRSXLIB.M01"));
  EXPECT_EQ(fs().remove("KRSXLIB.M01"), ENOENT);
  // A folder is refused with an error of its own, distinct from the ENOENT of a name that is gone.
  EXPECT_EQ(fs().remove("SUB"), EISDIR);
}

TEST_P(FileSystems, AFolderCannotBeOpenedAsAFile) {
  folder_->make_folder("KRSX.LB0");
  int error = 0;
  EXPECT_FALSE(fs().open_or_create("KRSX.LB0", error));
  EXPECT_EQ(error, EISDIR);
}

// On POSIX systems a remove takes away the name, while the bytes last as long as the file is open;
// the folder in memory has to behave the same.
TEST_P(FileSystems, AFileRemovedWhileOpenStaysReadable) {
  auto file = open("KRSX.LB0");
  file->write_at(0, "series", 6);
  EXPECT_EQ(fs().remove("KRSX.LB0"), 0);
  EXPECT_EQ(read(*file, 0, 6), "series");
  EXPECT_FALSE(fs().exists("KRSX.LB0"));
}

INSTANTIATE_TEST_SUITE_P(RealAndInMemory, FileSystems,
                         ::testing::Values([] { return std::unique_ptr<Folder>(new RealFolder); },
                                           [] { return std::unique_ptr<Folder>(new InMemory); }),
                         [](const auto& info) {
                           // The index follows the order of the two factories above, so swapping
                           // them would swap the names without any test failing.
                           return std::string(info.index == 0 ? "Real" : "InMemory");
                         });

}  // namespace
}  // namespace krsx
