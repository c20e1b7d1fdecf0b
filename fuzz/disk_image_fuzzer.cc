// The disk image readers on arbitrary bytes: the containers (raw, FDI, D88, HDI, NHD, THD, NFD),
// the PC-98 partition table and the FAT12/16 volumes, and a file written into what they accept.
//
// Input: the image's bytes. Findings: a crash, a hang or a sanitizer's report anywhere; a file
// listed that does not read, or reads at another size than its entry's; a new image that is
// given out but does not read back with the file as written, or differs in size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disk/disk_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using krsx::disk::DiskImage;
  krsx::Result<DiskImage> image =
      DiskImage::read(std::string(reinterpret_cast<const char*>(data), size));
  if (!image) {
    if (image.message().empty()) std::abort();
    return 0;
  }
  for (std::size_t index = 0; index < image->places().size(); ++index) {
    for (const krsx::disk::FileEntry& file : image->volume(index).files()) {
      if (file.folder()) continue;
      krsx::Result<std::string> bytes = image->volume(index).read(file.path);
      if (!bytes || bytes->size() != file.size) std::abort();
    }
  }
  const std::string series(3000, 'k');
  krsx::Result<std::string> written =
      image->with_file(0, "KRSX.DAT", series, krsx::disk::dos_time(2025, 1, 2, 3, 4, 5));
  if (!written) return 0;
  if (written->size() != size) std::abort();
  krsx::Result<DiskImage> again = DiskImage::read(*written);
  if (!again) std::abort();
  krsx::Result<std::string> back = again->volume(0).read("KRSX.DAT");
  if (!back || *back != series) std::abort();
  return 0;
}
