// krsxtool disk run as a user runs it, in a temporary folder, on disk images made here from
// scratch (by mtools and mkfs.fat, and by the test image builder) holding series from the
// generator. What it writes is checked by Debian's tools (fsck.fat -n, mcopy), and every refusal
// leaves the folder byte for byte as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/case_names.h"
#include "testing/disk_images.h"
#include "testing/process.h"

#ifdef KRSXTOOL_PATH

namespace krsx {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The tools are looked for at these fixed Debian paths and nowhere else, so one installed in
// another folder counts as missing and the tests that need it are skipped.
const char* const kMformat = "/usr/bin/mformat";
const char* const kMcopy = "/usr/bin/mcopy";
const char* const kMkfs = "/usr/sbin/mkfs.fat";
const char* const kFsck = "/usr/sbin/fsck.fat";

// The tests call this again with the same seed to get the bytes they expect, so one seed has to
// give the same series each time. Different seeds tell an old file from its replacement.
std::string series(std::uint32_t seed) {
  return generator::encode(generator::make_series(seed)).bytes;
}

// Gives each test its own temporary folder, because googletest builds a new fixture object for
// each one. The programs run inside that folder, so the tests pass bare file names, and a helper
// that leaves a file behind changes what a later folder comparison sees.
class DiskCommandTest : public ::testing::Test {
 protected:
  // Standard input is empty, so a command has to get everything it needs from its arguments.
  test::RunResult tool(const std::vector<std::string>& args) {
    return test::run_in(dir_.path(), KRSXTOOL_PATH, "", args);
  }
  test::RunResult run(const char* program, const std::vector<std::string>& args) {
    return test::run_in(dir_.path(), program, "", args);
  }
  // All four tools have to be there, even for a test that uses only some of them. The answer is a
  // bool because GTEST_SKIP only leaves the function it stands in, so each test has to skip for
  // itself.
  bool have_debian_tools() {
    for (const char* program : {kMformat, kMcopy, kMkfs, kFsck})
      if (!fs::exists(program)) return false;
    return true;
  }
  // Every file of the folder and its bytes.
  std::map<std::string, std::string> folder() {
    // Two of these maps are equal only when the names and the contents both match, so one
    // comparison finds a file that was added, removed or altered.
    std::map<std::string, std::string> files;
    for (const std::string& name : test::file_names(dir_.path()))
      files[name] = test::read_file(dir_ / name);
    return files;
  }
  // A 2HD floppy image made by mformat, with the series as KRSX.DAT and another file.
  void mformat_floppy(const std::string& name) {
    // 77 cylinders x 2 heads x 8 sectors x 1,024 bytes = 1,261,568 bytes. The file is made at full
    // size first and mformat then writes the file system into it.
    test::write_file(dir_ / name, std::string(1261568, '\0'));
    // -T 1232 is the sector total (77 x 2 x 8), and size code 3 means 2^(3+7) = 1,024 bytes a
    // sector, which -M repeats for the file system. -r 6 gives a root directory of 6 sectors, that
    // is 6 x 1,024 / 32 = 192 entries.
    test::RunResult made =
        run(kMformat, {"-i",   name, "-T", "1232", "-h", "2",  "-s",   "8",  "-S",   "3", "-M",
                       "1024", "-r", "6",  "-c",   "1",  "-m", "0xfe", "-v", "GAME", "::"});
    ASSERT_EQ(made.status, 0) << made.err;
    // KRSX.LB0 and GAME.EXE stay in the folder after the copy. The mtools floppy test later puts
    // this same KRSX.LB0 on the volume, so removing it here would break that test.
    test::write_file(dir_ / "KRSX.LB0", series(1));
    test::write_file(dir_ / "GAME.EXE", std::string(20000, 'g'));
    ASSERT_EQ(run(kMcopy, {"-i", name, "KRSX.LB0", "::KRSX.DAT"}).status, 0);
    ASSERT_EQ(run(kMcopy, {"-i", name, "GAME.EXE", "::GAME.EXE"}).status, 0);
  }
  // What mcopy reads of a file of the volume at byte offset `at` of an image.
  std::string mcopy_out(const std::string& image, std::uint64_t at, const std::string& name) {
    // The copy goes to a name of its own and is removed before and after: a stale copy cannot pass
    // for a fresh one, and folder listings taken later do not see it.
    const std::string target = image + ".read";
    fs::remove(dir_ / target);
    // mtools takes a byte offset into an image after "@@", so a volume behind a header or in a
    // partition is read where it lies, for example "new.fdi@@4096".
    const std::string where = at == 0 ? image : image + "@@" + std::to_string(at);
    test::RunResult copied = run(kMcopy, {"-n", "-i", where, "::" + name, target});
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(copied.status, 0) << copied.err;
    const std::string bytes = test::read_file(dir_ / target);
    fs::remove(dir_ / target);
    return bytes;
  }
  // fsck.fat -n on the volume at byte offset `at` of an image, `length` bytes long.
  void expect_fsck_clean(const std::string& image, std::uint64_t at, std::uint64_t length) {
    const std::string bytes = test::read_file(dir_ / image);
    // fsck.fat expects the volume at the start of its file, so the volume is cut out into a file
    // of its own. With -n it repairs nothing and reports an error it finds through its exit
    // status.
    test::write_file(dir_ / "volume.img", bytes.substr(at, length));
    test::RunResult checked = run(kFsck, {"-n", "volume.img"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    fs::remove(dir_ / "volume.img");
  }

  test::TempDir dir_;
};

TEST_F(DiskCommandTest, FromAnMtoolsFloppyToANewImageThatFsckAndMtoolsAccept) {
  if (!have_debian_tools()) GTEST_SKIP() << "needs mtools and dosfstools (scripts/install-deps.sh)";
  mformat_floppy("game.hdm");
  // Kept to show further down that a put with -o leaves the image it was given unchanged.
  const std::string image_before = test::read_file(dir_ / "game.hdm");

  test::RunResult listed = tool({"disk", "list", "game.hdm"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("game.hdm: raw 2HD floppy (1,024-byte sectors), 1 volume\n"
                                    "volume 1: FAT12, 1261568 bytes, "));
  EXPECT_THAT(listed.out, HasSubstr("  KRSX.DAT\n"));
  EXPECT_TRUE(listed.err.empty());

  // The name is given in lower case and still finds KRSX.DAT. The -o name keeps the result apart
  // from the KRSX.LB0 that the floppy was filled from.
  test::RunResult got = tool({"disk", "get", "game.hdm", "krsx.dat", "-o", "KRSX.LB3"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(test::read_file(dir_ / "KRSX.LB3"), series(1));

  test::write_file(dir_ / "KRSX.MAK", series(2));
  test::RunResult put =
      tool({"disk", "put", "game.hdm", "KRSX.MAK", "--as", "KRSX.DAT", "-o", "game-new.hdm"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "game-new.hdm: replaced KRSX.DAT (" + std::to_string(series(2).size()) +
                         " bytes) on the volume, read back and checked\n");
  EXPECT_EQ(test::read_file(dir_ / "game.hdm"), image_before);
  expect_fsck_clean("game-new.hdm", 0, 1261568);
  EXPECT_EQ(mcopy_out("game-new.hdm", 0, "KRSX.DAT"), series(2));
  // The neighbouring file is read back too: a put that took clusters belonging to GAME.EXE could
  // still deliver a correct KRSX.DAT.
  EXPECT_EQ(mcopy_out("game-new.hdm", 0, "GAME.EXE"), std::string(20000, 'g'));

  // A new file in a new place, in place: written beside and renamed, nothing left over.
  const auto names_before = test::file_names(dir_.path());
  // Without --as the file keeps its own name on the volume, so this adds KRSX.LB0 beside the
  // KRSX.DAT replaced before.
  test::RunResult added = tool({"disk", "put", "game-new.hdm", "KRSX.LB0", "--in-place"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(test::file_names(dir_.path()), names_before);
  expect_fsck_clean("game-new.hdm", 0, 1261568);
  EXPECT_EQ(mcopy_out("game-new.hdm", 0, "KRSX.LB0"), series(1));
}

TEST_F(DiskCommandTest, ReadsWhatMkfsFatMakesAndAnFdiAroundIt) {
  if (!have_debian_tools()) GTEST_SKIP() << "needs mtools and dosfstools (scripts/install-deps.sh)";
  test::RunResult made = run(kMkfs, {"-C", "-S", "1024", "-s", "1", "-f", "2", "-r", "192", "-M",
                                     "0xfe", "-g", "2/8", "-F", "12", "disk.img", "1232"});
  ASSERT_EQ(made.status, 0) << made.err;
  test::write_file(dir_ / "KRSX.LB0", series(3));
  ASSERT_EQ(run(kMcopy, {"-i", "disk.img", "KRSX.LB0", "::KRSX.DAT"}).status, 0);
  // The sector size, sectors, heads and cylinders have to multiply to the size of the volume:
  // 1,024 x 8 x 2 x 77 = 1,261,568. The FDI header in front of it takes 4,096 bytes, which is the
  // offset used below.
  test::write_file(dir_ / "game.fdi",
                   test::fdi_image(test::read_file(dir_ / "disk.img"), 1024, 8, 2, 77));

  test::RunResult listed = tool({"disk", "list", "game.fdi"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("game.fdi: FDI, 1 volume\n"));
  test::write_file(dir_ / "KRSX.MAK", series(4));
  ASSERT_EQ(
      tool({"disk", "put", "game.fdi", "KRSX.MAK", "--as", "KRSX.DAT", "-o", "new.fdi"}).status, 0);
  const std::string written = test::read_file(dir_ / "new.fdi");
  // The new volume has the same size as the old one, so the header in front of it has to come
  // through byte for byte.
  EXPECT_EQ(written.substr(0, 4096), test::read_file(dir_ / "game.fdi").substr(0, 4096));
  expect_fsck_clean("new.fdi", 4096, 1261568);
  EXPECT_EQ(mcopy_out("new.fdi", 4096, "KRSX.DAT"), series(4));
}

TEST_F(DiskCommandTest, AHardDiskPartitionIsWrittenAndTheOtherOneStaysAsItWas) {
  if (!have_debian_tools()) GTEST_SKIP() << "needs mtools and dosfstools (scripts/install-deps.sh)";
  const test::HardDiskGeometry geometry{512, 8, 17, 60};
  // 512 x 8 x 17 = 69,632 bytes. Partitions start and end on whole cylinders, so the offsets below
  // are all multiples of this, plus the header of the image.
  const std::uint64_t cylinder = geometry.cylinder_bytes();
  const std::uint64_t first_bytes = 40 * cylinder;
  const std::uint64_t second_bytes = 10 * cylinder;
  // Cylinder 0 is left to the IPL and the partition table. The first partition takes cylinders 1
  // to 40 and the second 41 to 50, both ends included, hence the factors 40 and 10 above. Both
  // hold a KRSX.DAT, from different seeds, so the contents show which volume was used.
  const std::string disk = test::partitioned_disk(
      geometry,
      {{1, 40, "MS-DOS 6.20",
        test::fat_volume(test::fat16_layout(static_cast<std::uint32_t>(first_bytes / 512), 512),
                         {{"KRSX.DAT", series(1)}, {"GAME/GAME.EXE", std::string(9000, 'x')}})},
       {41, 50, "MS-DOS 6.20",
        test::fat_volume(test::fat16_layout(static_cast<std::uint32_t>(second_bytes / 512), 512),
                         {{"KRSX.DAT", series(5)}})}});
  test::write_file(dir_ / "game.hdi", test::hdi_image(disk, geometry, 512));
  test::write_file(dir_ / "KRSX.MAK", series(2));

  // The name is on both partitions: listed, never guessed, nothing written.
  const auto before = folder();
  test::RunResult ambiguous =
      tool({"disk", "put", "game.hdi", "KRSX.MAK", "--as", "KRSX.DAT", "-o", "new.hdi"});
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_THAT(ambiguous.err,
              HasSubstr("KRSX.DAT is on several volumes, volume 1 (partition 1 \"MS-DOS 6.20\"), "
                        "volume 2 (partition 2 \"MS-DOS 6.20\"); choose one by its number"));
  EXPECT_EQ(folder(), before);

  test::RunResult put = tool({"disk", "put", "game.hdi", "KRSX.MAK", "--as", "KRSX.DAT", "--volume",
                              "1", "-o", "new.hdi"});
  ASSERT_EQ(put.status, 0) << put.err;
  const std::string written = test::read_file(dir_ / "new.hdi");
  const std::string original = test::read_file(dir_ / "game.hdi");
  // The HDI header (4,096) and cylinder 0 (69,632) come first, so partition 1 starts at byte
  // 73,728 and partition 2 at 73,728 + 2,785,280 = 2,859,008.
  const std::uint64_t first = 4096 + cylinder;
  const std::uint64_t second = first + first_bytes;
  EXPECT_EQ(written.substr(0, first), original.substr(0, first)) << "header, IPL, table";
  EXPECT_EQ(written.substr(second), original.substr(second)) << "the second partition";
  expect_fsck_clean("new.hdi", first, first_bytes);
  EXPECT_EQ(mcopy_out("new.hdi", first, "KRSX.DAT"), series(2));
  EXPECT_EQ(mcopy_out("new.hdi", first, "GAME/GAME.EXE"), std::string(9000, 'x'));

  // Without -o the file is written under its own name into the current folder. Getting series 5
  // shows both that --volume 2 was obeyed and that the put on volume 1 did not reach it.
  test::RunResult got = tool({"disk", "get", "new.hdi", "KRSX.DAT", "--volume", "2"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(test::read_file(dir_ / "KRSX.DAT"), series(5));
}

TEST_F(DiskCommandTest, ShiftJisNamesInAFolderAreGivenAndShownInUtf8) {
  if (!have_debian_tools()) GTEST_SKIP() << "needs mtools and dosfstools (scripts/install-deps.sh)";
  // The folder holds a file whose second bytes are the codes of 'a' and 'R' (0x83 0x61, 0x83
  // 0x52: "ヂコ"), beside which the new file must not land.
  test::write_file(
      dir_ / "game.hdm",
      test::fat_volume(test::floppy_2hd_layout(), {{"SUB/\x83\x61\x83\x52.DAT", "neighbour"}}));
  test::write_file(dir_ / "KRSX.MAK", series(2));
  test::RunResult put =
      tool({"disk", "put", "game.hdm", "KRSX.MAK", "--as", "sub/コース.dat", "--in-place"});
  ASSERT_EQ(put.status, 0) << put.err;
  test::RunResult listed = tool({"disk", "list", "game.hdm"});
  // Upper-casing a name byte by byte would turn the 0x61 in the first character into 0x41 and the
  // name into "アコ". Only single-byte letters may change case, as in "sub" and ".dat" of the name
  // given above.
  EXPECT_THAT(listed.out, HasSubstr("  SUB/ヂコ.DAT\n"));
  EXPECT_THAT(listed.out, HasSubstr("  SUB/コース.DAT\n"));
  test::RunResult got = tool({"disk", "get", "game.hdm", "SUB/コース.DAT"});
  ASSERT_EQ(got.status, 0) << got.err;
  // On the host the file gets its UTF-8 name, converted back from the Shift-JIS bytes of the
  // directory entry.
  EXPECT_EQ(test::read_file(dir_ / "コース.DAT"), series(2));
  ASSERT_EQ(tool({"disk", "get", "game.hdm", "SUB/ヂコ.DAT", "-o", "n"}).status, 0);
  EXPECT_EQ(test::read_file(dir_ / "n"), "neighbour");
  expect_fsck_clean("game.hdm", 0, 1261568);
}

TEST_F(DiskCommandTest, TheImageGivenIsOnlyRead) {
  std::string reason;
  // Needs private mounts, which not every system allows, and skips with the reason filled in by
  // the check. The result is read back with krsxtool itself, so mtools and dosfstools are not
  // needed here.
  if (!test::private_mounts_work(reason)) GTEST_SKIP() << reason;
  test::write_file(dir_ / "game.d88", test::d88_disk(test::fat_volume(test::floppy_2hd_layout(),
                                                                      {{"KRSX.DAT", series(1)}}),
                                                     1024, 8, "GAME"));
  test::write_file(dir_ / "KRSX.MAK", series(2));
  test::RunOptions options;
  options.args = {"disk", "put", "game.d88", "KRSX.MAK", "--as", "KRSX.DAT", "-o", "new.d88"};
  // The run has to succeed although the source image cannot be written, so put may not need write
  // access to it when -o names another file.
  options.read_only_files = {"game.d88"};
  test::RunResult put = test::run_with(dir_.path(), KRSXTOOL_PATH, "", options);
  ASSERT_EQ(put.status, 0) << put.err;
  test::RunResult got = tool({"disk", "get", "new.d88", "KRSX.DAT", "-o", "back"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(test::read_file(dir_ / "back"), series(2));
}

struct RefusalCase {
  const char* name;
  // A function and not the bytes, so an image is built only when its own case runs and not while
  // the tests are being registered.
  std::function<std::string()> image;
  std::vector<std::string> args;  // after "disk put game.img KRSX.MAK"
  // Only a part of standard error, enough to pin down the reason and the place; the rest of the
  // message is left open.
  std::string message;
};

class DiskRefusalTest : public DiskCommandTest,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DiskRefusalTest, SaysWhatAndWhereAndWritesNothing) {
  const RefusalCase& c = GetParam();
  test::write_file(dir_ / "game.img", c.image());
  test::write_file(dir_ / "KRSX.MAK", series(2));
  // Taken after both inputs are written, so the comparison at the end also catches a new.img or a
  // temporary file left by a refused put, as well as a change to game.img.
  const auto before = folder();
  std::vector<std::string> args{"disk", "put", "game.img", "KRSX.MAK"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  test::RunResult put = tool(args);
  EXPECT_EQ(put.status, 1);
  EXPECT_THAT(put.err, HasSubstr(c.message));
  EXPECT_TRUE(put.out.empty()) << put.out;
  EXPECT_EQ(folder(), before);
}

std::string floppy_of(const std::vector<test::TestFile>& files) {
  return test::fat_volume(test::floppy_2hd_layout(), files);
}

// The touch is handed the header of a sector with its track and record numbers and may alter it,
// which lets a case damage one sector's state and leave the data alone.
std::string d88_with(const test::SectorHeaderTouch& touch) {
  return test::d88_disk(floppy_of({{"KRSX.DAT", series(1)}}), 1024, 8, "GAME", {}, touch);
}

// Refusals are tried with both ways of writing: -o must not leave a new image, and --in-place must
// not alter the one given.
const std::vector<std::string> kAsDat{"--as", "KRSX.DAT", "-o", "new.img"};
const std::vector<std::string> kInPlace{"--as", "KRSX.DAT", "--in-place"};

INSTANTIATE_TEST_SUITE_P(
    Refusals, DiskRefusalTest,
    ::testing::Values(
        RefusalCase{"CutImage",
                    [] {
                      const std::string image =
                          test::fdi_image(floppy_of({{"KRSX.DAT", series(1)}}), 1024, 8, 2, 77);
                      // The header still states the full size, so the missing 5,000 bytes show up
                      // as a difference between the header and the length of the file.
                      return image.substr(0, image.size() - 5000);
                    },
                    kAsDat, "game.img: the image is cut short: its FDI header says"},
        RefusalCase{"WrongD88Size",
                    [] {
                      std::string image = d88_with({});
                      // Byte 0x1E is the third byte of the little-endian size field at 0x1C. With
                      // 0x30 there, the field claims at least 0x300000 = 3,145,728 bytes, more
                      // than twice what the floppy image holds.
                      image[0x1E] = 0x30;
                      return image;
                    },
                    kInPlace, "game.img: the image is cut short, or its size field is wrong"},
        RefusalCase{"DeletedSector",
                    [] {
                      return d88_with([](std::string& header, int track, int record) {
                        // Tracks count both heads, so track 20 is cylinder 20 / 2 = 10, head 0, as
                        // the message spells out.
                        if (track == 20 && record == 5) header[7] = 0x10;
                      });
                    },
                    kAsDat, "has a deleted sector: sector 5 of track 20 (cylinder 10, head 0)"},
        RefusalCase{"FailedSector",
                    [] {
                      return d88_with([](std::string& header, int track, int record) {
                        if (track == 0 && record == 1) header[8] = static_cast<char>(0xA0);
                      });
                    },
                    kInPlace, "has a sector read in error: sector 1 of track 0"},
        RefusalCase{"FatCopiesDiffer",
                    [] {
                      std::string volume = floppy_of({{"KRSX.DAT", series(1)}});
                      // FAT 1 starts after the 1,024-byte boot sector and takes 2,048 bytes, so
                      // FAT 2 starts at 3,072. Changing its byte 100 alone makes the two copies
                      // disagree there.
                      volume[3072 + 100] = 0x7F;
                      return volume;
                    },
                    kAsDat, "FAT 2 differs from FAT 1 at byte 100"},
        RefusalCase{"CrossLinked",
                    [] {
                      // The extra directory entry has no clusters of its own: it names cluster 5
                      // as its start, which the chain of KRSX.DAT already uses.
                      return floppy_of({{"KRSX.DAT", series(1)},
                                        test::TestFile::entry(
                                            "", test::directory_entry("B       DAT", 0x20, 5, 9))});
                    },
                    kAsDat, "cross-linked files: B.DAT and KRSX.DAT share cluster 5"},
        RefusalCase{"Full",
                    [] {
                      // The filler leaves at most 1,261,568 - 1,200,000 = 61,568 bytes, even
                      // before the FATs and the root directory are taken off, and the series needs
                      // more.
                      return floppy_of({{"FILL.DAT", std::string(1200000, 'f')}});
                    },
                    kAsDat, "has no room for KRSX.DAT: it needs"},
        RefusalCase{"ReadOnlyFile",
                    [] {
                      // 0x21 is the archive bit (0x20) together with the read-only bit (0x01).
                      return floppy_of({{"KRSX.DAT", series(1), 0x21}});
                    },
                    kInPlace, "KRSX.DAT is marked read-only on the volume: not replaced"},
        RefusalCase{"NfdIsOnlyRead",
                    [] {
                      return test::nfd_r0_image(floppy_of({{"KRSX.DAT", series(1)}}), 1024, 8);
                    },
                    kAsDat, "the image is NFD r0, which is only read: nothing is written"},
        RefusalCase{"NoImage", [] { return std::string(5000, 'x'); }, kAsDat,
                    "holds no FAT12 or FAT16 volume"}),
    test::CaseName());

TEST_F(DiskCommandTest, UsageErrorsEndWithStatus2) {
  // None of the files named here exist, so status 2 shows that the arguments are judged before a
  // file is opened. A put needs exactly one of -o and --in-place, and volumes count from 1, which
  // makes 0 a usage error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"disk"},
        {"disk", "format", "a.img"},
        {"disk", "put", "a.img", "b"},
        {"disk", "put", "a.img", "b", "-o", "c", "--in-place"},
        {"disk", "get", "a.img"},
        {"disk", "get", "a.img", "X", "--volume", "0"}}) {
    test::RunResult run = tool(args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_THAT(run.err, HasSubstr("usage: krsxtool disk list IMAGE"));
  }
}

}  // namespace
}  // namespace krsx

#endif
