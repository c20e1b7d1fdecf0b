// krsxtool disk: the files of a PC-98 disk image listed, one of them copied out, and a new image
// made with a file written into it. The image given is only ever read; a new image is written
// whole through the whole-file writer (with --in-place, beside the image and renamed over it),
// and only after it has been read back and checked (disk/disk_image.h).
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "console/sjis.h"
#include "disk/disk_image.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/input_files.h"
#include "tool/output_file.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool disk list IMAGE\n"
    "       krsxtool disk get IMAGE NAME [-o FILE] [--volume N]\n"
    "       krsxtool disk put IMAGE FILE [--as NAME] [--volume N] (-o NEW_IMAGE | --in-place)\n"
    "Reads and writes the files of PC-98 disk images: raw floppy images (by their size, whatever\n"
    "their name: .hdm, .xdf, .tfd, .flp, ...), FDI, D88 (D98, 88D, 98D; several disks in one\n"
    "file), HDI, NHD, THD and raw hard disks (each FAT partition of the PC-98 partition table\n"
    "a volume), NFD r0 and r1 (read only). The volumes are FAT12 and FAT16; names are 8.3 in\n"
    "Shift-JIS, given and shown in UTF-8, ASCII letters in any case.\n"
    "  list   the image's kind, each volume (number, file system, size, free space) and its files\n"
    "         (path, size, date)\n"
    "  get    writes the file NAME (SUB/NAME in a folder) to FILE, by default its own name in the\n"
    "         current folder\n"
    "  put    writes a new image: IMAGE with FILE's bytes as NAME (--as; default FILE's own name),\n"
    "         replacing the file of that name (its name and attributes kept) or adding it\n"
    "  -o FILE, -o NEW_IMAGE  where to write\n"
    "  --in-place   put writes the new image beside IMAGE and renames it over IMAGE\n"
    "  --as NAME    the name on the disk (KRSX.DAT for the game's series)\n"
    "  --volume N   the volume to use, by its number in the list; needed where the name is on\n"
    "               several volumes, or, for put, on none of several\n"
    "The image given is never opened for writing. A new image is read back before it is written:\n"
    "the file reads back equal, every other file unchanged, the FAT copies agree and no byte\n"
    "outside the sectors written has changed. An inconsistent image (a cut image, a wrong D88\n"
    "size field, deleted or failed sectors, FAT copies that differ, broken, looping or\n"
    "cross-linked chains) and a disk too full for the file are refused, and nothing is written.\n"
    "Exit status: 0 when done, 1 for a fault (nothing written), 2 for usage errors.\n";
// clang-format on

constexpr int kMostVolumes = 999;

// Unpacks the two packed DOS fields. The date holds the years since 1980 above bit 9, the month in
// bits 5 to 8 and the day in bits 0 to 4; the time holds the hour above bit 11 and the minute in
// bits 5 to 10. Date 0x5A21 gives 45, 1 and 1, time 0x6BC0 gives 13 and 30: 2025-01-01 13:30. The
// seconds are left out, and an entry with no date set shows as 1980-00-00 00:00.
std::string shown_date(const disk::DosTime& when) {
  std::ostringstream text;
  // setw holds for one output only and so stands before each number, while setfill stays in force.
  text << std::setfill('0') << std::setw(4) << 1980 + (when.date >> 9) << '-' << std::setw(2)
       << ((when.date >> 5) & 15) << '-' << std::setw(2) << (when.date & 31) << ' ' << std::setw(2)
       << (when.time >> 11) << ':' << std::setw(2) << ((when.time >> 5) & 63);
  return text.str();
}

// The local time as a DOS stamp, for the file that put writes. DOS stamps carry no time zone, so
// local time is used.
disk::DosTime now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0, hence the two corrections.
  return disk::dos_time(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

// The image read and its volumes found, or the fault printed.
std::optional<disk::DiskImage> open_image(const std::string& path, std::ostream& err) {
  // Both faults, a file that cannot be read and bytes that are no usable image, are printed here
  // with the path, so a caller that gets nothing back just returns kProblems.
  Result<std::string> bytes = read_input(path, InputKind::disk_image);
  if (!bytes) {
    err << path << ": " << bytes.message() << "\n";
    return std::nullopt;
  }
  // The bytes are moved, not copied, as an image can be large; bytes must not be used after this.
  Result<disk::DiskImage> image = disk::DiskImage::read(std::move(*bytes));
  if (!image) {
    err << path << ": " << image.message() << "\n";
    return std::nullopt;
  }
  return std::move(*image);
}

// A name given in UTF-8 as the disk's Shift-JIS, or the usage error reported.
std::optional<std::string> disk_name(CommandLine& line, const std::string& given) {
  // Names are looked up on the volume in Shift-JIS, so the conversion has to come before any
  // search. A name that cannot be converted counts as a usage error: the caller returns
  // line.status(), not kProblems.
  std::optional<std::string> name = utf8_to_sjis(given);
  if (!name) line.fail(given + ": holds a character that Shift-JIS cannot hold");
  return name;
}

// Adds the option's name to a fault that is already printed. The case is recognised by the wording
// of the message, so if that wording changes in the disk code, this text must change with it or
// the hint is silently lost.
void hint_volume(const std::string& message, std::ostream& err) {
  if (message.find("choose one by its number") != std::string::npos)
    err << "krsxtool disk: --volume N chooses one\n";
}

int list_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("disk", kUsage, out, err);
  if (!line.parse(args, {}, {})) return line.status();
  if (line.operands().size() != 1) return usage_error(err, "disk", "list takes one IMAGE", kUsage);
  const std::string& path = line.operands().front();
  std::optional<disk::DiskImage> image = open_image(path, err);
  if (!image) return kProblems;
  out << path << ": " << image->kind() << (image->writable() ? "" : ", read only") << ", "
      << image->places().size() << (image->places().size() == 1 ? " volume" : " volumes") << "\n";
  // Two numberings meet here: index is the position in places() and the argument of volume(),
  // while place.number is what the user sees and gives to --volume.
  for (std::size_t index = 0; index < image->places().size(); ++index) {
    const disk::VolumePlace& place = image->places()[index];
    const disk::FatVolume& volume = image->volume(index);
    out << "volume " << place.number << (place.where.empty() ? "" : " (" + place.where + ")")
        << ": FAT" << volume.fat_bits() << ", " << volume.size_bytes() << " bytes, "
        << volume.free_bytes() << " free, sectors of " << volume.sector_bytes() << " bytes\n";
    for (const disk::FileEntry& file : volume.files()) {
      // Paths are kept in Shift-JIS and must become UTF-8 before they are shown.
      const std::string path_shown = sjis_to_utf8(file.path);
      if (file.folder()) {
        // The word takes the place of the size, in the same ten columns, so that dates and paths
        // line up for folders and files.
        out << "  " << std::setw(10) << "folder"
            << "  " << shown_date(file.time) << "  " << path_shown << "/\n";
      } else {
        out << "  " << std::setw(10) << file.size << "  " << shown_date(file.time) << "  "
            << path_shown << "\n";
      }
    }
  }
  // Notes do not change the exit status: an image that opens is kSound even with notes.
  for (const std::string& note : image->notes()) out << "note: " << note << "\n";
  return kSound;
}

// Works from the cheap checks to the costly ones: arguments, name, output, then the image. The
// write comes last, once the file's bytes have been read whole, so a fault on the way leaves no
// partly copied file.
int get_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("disk", kUsage, out, err);
  if (!line.parse(args, {}, {"-o", "--output", "--volume"})) return line.status();
  if (line.operands().size() != 2)
    return usage_error(err, "disk", "get takes an IMAGE and a NAME", kUsage);
  const std::string& path = line.operands()[0];
  const std::string& given = line.operands()[1];
  // 0 stands for no --volume given; the accepted range starts at 1, so it cannot clash with a real
  // choice.
  int number = 0;
  if (!line.count("--volume", 1, kMostVolumes, number)) return line.status();
  std::optional<std::string> name = disk_name(line, given);
  if (!name) return line.status();
  // The last part of NAME, whichever separator the user wrote.
  const std::string own = given.substr(given.find_last_of("/\\") + 1);
  // SUB/KRSX.DAT goes to KRSX.DAT without -o. A NAME without a separator stays whole, since npos +
  // 1 wraps round to 0.
  const std::string output = line.value({"-o", "--output"}).value_or(own);
  Result<OutputFile> target = OutputFile::prepare(output, {path}, ProgramNames::all);
  if (!target) {
    err << target.message() << "\n";
    return kProblems;
  }
  std::optional<disk::DiskImage> image = open_image(path, err);
  if (!image) return kProblems;
  // The result is an index for volume() and places(), not the number the user gave. Without a
  // number the search itself settles the volume or fails.
  Result<std::size_t> volume =
      image->volume_holding(*name, number ? std::optional<int>(number) : std::nullopt);
  if (!volume) {
    err << path << ": " << volume.message() << "\n";
    hint_volume(volume.message(), err);
    return kProblems;
  }
  Result<std::string> data = image->volume(*volume).read(*name);
  if (!data) {
    err << path << ": " << data.message() << "\n";
    return kProblems;
  }
  if (Result<void> written = target->write(*data); !written) {
    err << written.message() << "\n";
    return kProblems;
  }
  // find gives a pointer; it is followed without a test because read has just succeeded for the
  // same name on the same volume. The path shown is the disk's own spelling, which can differ in
  // case from NAME.
  out << output << ": " << data->size() << " bytes, "
      << sjis_to_utf8(image->volume(*volume).find(*name)->path) << " of "
      << image->places()[*volume].title << " of " << path << "\n";
  return kSound;
}

// Builds the whole new image in memory and hands it to the output file in one write. Each step
// before that returns on a fault, so the order matters: nothing may be written until with_file has
// succeeded.
int put_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("disk", kUsage, out, err);
  if (!line.parse(args, {"--in-place"}, {"-o", "--output", "--as", "--volume"}))
    return line.status();
  if (line.operands().size() != 2)
    return usage_error(err, "disk", "put takes an IMAGE and a FILE", kUsage);
  const std::string& path = line.operands()[0];
  const std::string& file_path = line.operands()[1];
  int number = 0;
  if (!line.count("--volume", 1, kMostVolumes, number)) return line.status();
  const std::optional<std::string> output_given = line.value({"-o", "--output"});
  const bool in_place = line.flag("--in-place");
  // Equal means wrong both ways: neither option given (false and false) or both given (true and
  // true). Past this line exactly one is set, which is why output_given can be read below when
  // in_place is false.
  if (in_place == output_given.has_value())
    return usage_error(err, "disk", "put needs either -o NEW_IMAGE or --in-place", kUsage);
  // Without --as, the last part of FILE's path becomes the name on the disk: data/KRSX.DAT is put
  // as KRSX.DAT.
  const std::string given =
      line.value({"--as"}).value_or(std::filesystem::path(file_path).filename().string());
  std::optional<std::string> name = disk_name(line, given);
  if (!name) return line.status();

  const std::string output = in_place ? path : *output_given;
  std::vector<std::string> inputs{file_path};
  // With --in-place the image is itself the output, so it must not also be listed among the
  // inputs; with -o it is an input like FILE.
  if (!in_place) inputs.push_back(path);
  Result<OutputFile> target = OutputFile::prepare(output, inputs, ProgramNames::refused);
  if (!target) {
    err << target.message() << "\n";
    return kProblems;
  }
  Result<std::string> data = read_input(file_path, InputKind::any);
  if (!data) {
    err << file_path << ": " << data.message() << "\n";
    return kProblems;
  }
  std::optional<disk::DiskImage> image = open_image(path, err);
  if (!image) return kProblems;
  Result<std::size_t> volume =
      image->volume_for_writing(*name, number ? std::optional<int>(number) : std::nullopt);
  if (!volume) {
    err << path << ": " << volume.message() << "\n";
    hint_volume(volume.message(), err);
    return kProblems;
  }
  // Asked before with_file, of the image as it was read; the answer serves only the closing
  // message.
  const bool replacing = image->volume(*volume).find(*name) != nullptr;
  // changed holds the bytes of the complete new image. A disk too full or a failed check on
  // reading back ends here, before the output is touched.
  Result<std::string> changed = image->with_file(*volume, *name, *data, now());
  if (!changed) {
    err << path << ": " << changed.message() << "\n";
    return kProblems;
  }
  if (Result<void> written = target->write(*changed); !written) {
    err << written.message() << "\n";
    return kProblems;
  }
  // Shows given, not name: name is in Shift-JIS and would be garbled in UTF-8 output.
  out << output << ": " << (replacing ? "replaced " : "added ") << given << " (" << data->size()
      << " bytes) on " << image->places()[*volume].title << ", read back and checked\n";
  return kSound;
}

}  // namespace

// Takes the first argument as the command and passes on the rest, so each command parses its own
// options and counts its operands without its own name among them.
int disk_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.empty())
    return usage_error(err, "disk", "no disk command given (list, get or put)", kUsage);
  const std::string& command = args.front();
  // The empty case has returned above, so begin() + 1 is valid; with one argument, rest is empty.
  const Arguments rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return kSound;
  }
  if (command == "list") return list_command(rest, out, err);
  if (command == "get") return get_command(rest, out, err);
  if (command == "put") return put_command(rest, out, err);
  return usage_error(err, "disk", "unknown disk command " + command + " (list, get or put)",
                     kUsage);
}

}  // namespace krsx::tool
