/*
 * Each test builds a volume image from a layout and a list of files, opens it in memory and looks
 * at what the volume reports, in most cases after writing a file. What a write did is judged from
 * the bytes: they are opened again as a new volume, and the file is read from that. Refused writes
 * share one parameterised test on a small volume, where the bytes and the set of changed sectors
 * must stay as they were.
 */
#include "disk/fat_volume.h"

#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/case_names.h"
#include "testing/disk_images.h"

namespace krsx::disk {
namespace {

using test::TestFile;

// The second is even because a DOS time word counts seconds in twos; an odd one could not be
// stored exactly.
const DosTime kWhen = dos_time(2025, 3, 4, 5, 6, 8);

// EXPECT_TRUE records a refused image without ending the test, so an empty floppy is handed back
// in its place. The caller then has a volume to go on with, though its later checks may fail as
// well.
FatVolume opened(const std::string& bytes) {
  Result<FatVolume> volume = FatVolume::open(bytes);
  EXPECT_TRUE(volume) << volume.message();
  return volume ? *volume : *FatVolume::open(test::fat_volume(test::floppy_2hd_layout(), {}));
}

// Reads a volume back from scratch after a write and gives its file, or fails.
std::string read_back(const FatVolume& volume, const std::string& path) {
  // Made from the bytes alone, so that the file list the written volume keeps in memory cannot
  // hide a wrong entry on the disk.
  Result<FatVolume> again = FatVolume::open(volume.bytes());
  EXPECT_TRUE(again) << again.message();
  // The failure is already recorded; going on would use a result that holds no volume.
  if (!again) return "";
  Result<std::string> data = again->read(path);
  EXPECT_TRUE(data) << data.message();
  // "" can also be a file's true content, as for EMPTY.DAT below. The recorded failure is what
  // tells the two apart.
  return data ? *data : "";
}

TEST(FatVolume, BootSectorGivesTheLogicalSectorSizeAndTheSpace) {
  FatVolume volume = opened(test::fat_volume(test::floppy_2hd_layout(), {{"A.DAT", "x"}}));
  EXPECT_EQ(volume.fat_bits(), 12);
  EXPECT_EQ(volume.sector_bytes(), 1024u);
  EXPECT_EQ(volume.size_bytes(), 1261568u);
  // 1,232 sectors less 1 reserved, 4 of FATs and 6 of the root; one cluster used.
  EXPECT_EQ(volume.free_bytes(), (1232u - 11u - 1u) * 1024u);
}

TEST(FatVolume, ReplacingKeepsTheNameBytesAndAttributesAndFreesTheOldChain) {
  // The name is stored in lower case and 0x22 is kArchive with kHidden. The write below asks for
  // upper case, so it has to find the entry by its folded name and still leave the stored bytes
  // alone.
  std::string bytes =
      test::fat_volume(test::floppy_2hd_layout(), {{"krsx.dat", std::string(5000, 'a'), 0x22}});
  FatVolume volume = opened(bytes);
  const std::uint64_t free_before = volume.free_bytes();
  ASSERT_TRUE(volume.write("KRSX.DAT", std::string(1500, 'b'), kWhen));
  EXPECT_EQ(read_back(volume, "KRSX.DAT"), std::string(1500, 'b'));
  // The root's first entry (at 5,120): the lower-case name and the hidden attribute stay.
  EXPECT_EQ(volume.bytes().substr(5120, 12), bytes.substr(5120, 12));
  // 5,000 bytes took five clusters of 1,024 and 1,500 bytes take two, so three come back.
  EXPECT_EQ(volume.free_bytes(), free_before + 3 * 1024);
  // Still one file: the write took over the entry and did not add a second one beside it.
  EXPECT_EQ(volume.files().size(), 1u);
  EXPECT_EQ(volume.find("KRSX.DAT")->time.date, kWhen.date);
}

TEST(FatVolume, CreatesInTheRootAndInAFolderWithoutLongNames) {
  FatVolume volume = opened(test::fat_volume(test::floppy_2hd_layout(), {{"SUB/OLD.TXT", "old"}}));
  ASSERT_TRUE(volume.write("new.dat", "root file", kWhen));
  // Both the folder and the file are given in lower case; the path checked below shows that the
  // new entry is made in upper case.
  ASSERT_TRUE(volume.write("sub/krsx.dat", "in the folder", kWhen));
  ASSERT_TRUE(volume.write("EMPTY.DAT", "", kWhen));
  EXPECT_EQ(read_back(volume, "NEW.DAT"), "root file");
  EXPECT_EQ(read_back(volume, "SUB/KRSX.DAT"), "in the folder");
  EXPECT_EQ(read_back(volume, "SUB/OLD.TXT"), "old");
  EXPECT_EQ(read_back(volume, "EMPTY.DAT"), "");
  const FileEntry* made = volume.find("SUB/KRSX.DAT");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->path, "SUB/KRSX.DAT");
  EXPECT_EQ(made->attributes, kArchive);
  for (const FileEntry& file : volume.files()) EXPECT_NE(file.attributes, 0x0F) << file.path;
}

TEST(FatVolume, AFullFolderGrowsByACluster) {
  // A folder cluster holds 32 entries: ".", ".." and 30 files.
  std::vector<TestFile> files;
  for (int i = 0; i < 30; ++i) files.push_back({"SUB/F" + std::to_string(i) + ".DAT", "x"});
  FatVolume volume = opened(test::fat_volume(test::floppy_2hd_layout(), files));
  ASSERT_TRUE(volume.write("SUB/KRSX.DAT", "grown", kWhen));
  EXPECT_EQ(read_back(volume, "SUB/KRSX.DAT"), "grown");
  // A file of the old cluster must still be found once the folder's chain goes on into a second
  // one.
  EXPECT_EQ(read_back(volume, "SUB/F29.DAT"), "x");
}

TEST(FatVolume, DeletedAndLongNameEntriesAreSkippedAndADeletedSlotIsReused) {
  // An entry is 32 bytes and byte 11 holds its attributes; 0x0F there, the four lowest attribute
  // bits together, marks a part of a long name.
  std::string long_name(32, '\0');
  long_name[0] = 0x41;
  long_name[11] = 0x0F;
  // 0xE5 stands where the first letter of the name was. The escape ends before R because R is no
  // hexadecimal digit.
  const std::string deleted = test::directory_entry("\xE5RSX    DAT", 0x20, 0, 0);
  FatVolume volume = opened(test::fat_volume(
      test::floppy_2hd_layout(),
      {TestFile::entry("", deleted), TestFile::entry("", long_name), {"KRSX.DAT", "old"}}));
  ASSERT_EQ(volume.files().size(), 1u);
  EXPECT_EQ(volume.files().front().path, "KRSX.DAT");
  ASSERT_TRUE(volume.write("NEW.DAT", "new", kWhen));
  // The deleted entry's slot (the root's first, at 5,120) now holds NEW.DAT; the long name entry
  // before KRSX.DAT is as it was.
  EXPECT_EQ(volume.bytes().substr(5120, 11), "NEW     DAT");
  // 5,152 is 5,120 plus one entry of 32 bytes: the root's second slot.
  EXPECT_EQ(volume.bytes().substr(5152, 32), long_name);
  EXPECT_EQ(read_back(volume, "KRSX.DAT"), "old");
}

TEST(FatVolume, ShiftJisNamesAreMatchedByteForByteBeyondAsciiCase) {
  // 0x83 0x61 and 0x83 0x41 are two different characters: 'a' and 'A' as second bytes.
  const std::string first = "\x83\x61.DAT";
  const std::string second = "\x83\x41.DAT";
  FatVolume volume =
      opened(test::fat_volume(test::floppy_2hd_layout(), {{first, "first"}, {second, "second"}}));
  EXPECT_EQ(*volume.read(first), "first");
  EXPECT_EQ(*volume.read(second), "second");
  // The extension folds to DAT, but 0x61 in the base must not fold to 0x41, or this would read the
  // second file.
  EXPECT_EQ(*volume.read("\x83\x61.dat"), "first");
  ASSERT_TRUE(volume.write(first, "changed", kWhen));
  EXPECT_EQ(read_back(volume, first), "changed");
  EXPECT_EQ(read_back(volume, second), "second");
  EXPECT_EQ(sjis_to_utf8(volume.files().front().path), "ヂ.DAT");
}

struct RefusalCase {
  const char* name;
  std::vector<TestFile> files;
  std::string path;
  std::size_t size;
  // Looked for inside the real message, so a case may give just the part that matters to it.
  std::string message;
};

// In the case Full, 10,000 bytes take 10 of the 94 clusters, so 84 are free and 90 do not fit.
// FullEvenWithItsOldClusters asks for 95 while the 10 of the file being replaced count as free:
// still one too many.
class RefusedWriteTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedWriteTest, ChangesNothing) {
  const RefusalCase& c = GetParam();
  test::FatLayout layout = test::floppy_2hd_layout();
  // 16 entries of 32 bytes fit in one sector of 1,024, so a full root takes few files, as a full
  // volume takes few sectors.
  layout.root_entries = 16;
  layout.total_sectors = 100;
  FatVolume volume = opened(test::fat_volume(layout, c.files));
  const std::string before = volume.bytes();
  Result<void> written = volume.write(c.path, std::string(c.size, 'z'), kWhen);
  ASSERT_FALSE(written);
  EXPECT_NE(written.message().find(c.message), std::string::npos) << written.message();
  EXPECT_EQ(volume.bytes(), before);
  // Equal bytes would also result from a change made and then put back; this asks for more, that
  // no sector was noted as changed.
  EXPECT_TRUE(volume.changed_sectors().empty());
}

// One byte per file, so 16 files fill the root's 16 entries while 78 of the 94 clusters are still
// free: the refusal is for want of an entry, not of space.
std::vector<TestFile> root_of(int count) {
  std::vector<TestFile> files;
  for (int i = 0; i < count; ++i) files.push_back({"F" + std::to_string(i) + ".DAT", "x"});
  return files;
}

// The small volume: 100 sectors less 1 reserved, 4 of FATs, 1 of the root: 94 clusters.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedWriteTest,
    ::testing::Values(
        RefusalCase{"Full",
                    {{"A.DAT", std::string(10000, 'a')}},
                    "KRSX.DAT",
                    90 * 1024,
                    "has no room for KRSX.DAT: it needs 90 clusters of 1024 bytes, 84 are free"},
        RefusalCase{"FullEvenWithItsOldClusters",
                    {{"KRSX.DAT", std::string(10000, 'a')}},
                    "KRSX.DAT",
                    95 * 1024,
                    "95 clusters of 1024 bytes, 94 are free with its old"},
        RefusalCase{"ReadOnly",
                    {{"KRSX.DAT", "x", 0x21}},
                    "KRSX.DAT",
                    10,
                    "KRSX.DAT is marked read-only on the volume: not replaced"},
        RefusalCase{"RootFull", root_of(16), "KRSX.DAT", 10,
                    "the root folder is full (16 entries)"},
        RefusalCase{
            "AFolderInTheWay", {{"KRSX.DAT/A.TXT", "x"}}, "KRSX.DAT", 10, "KRSX.DAT is a folder"},
        RefusalCase{"NoSuchFolder", {}, "SUB/KRSX.DAT", 10, "the folder SUB is not on the volume"},
        RefusalCase{"BadName", {}, "KRSX.DATA", 10, "more than 3 bytes after the dot"}),
    test::CaseName());

}  // namespace
}  // namespace krsx::disk
