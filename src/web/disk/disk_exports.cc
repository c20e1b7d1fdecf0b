// The disk images' entry points in the page's module, called by disk.js: an image opened (its
// kind, volumes and files as JSON), a file of it read, and a new image made with a file written
// (disk/disk_image.h: read back and checked before it is given out). The image opened is kept
// until the next is; bytes given out lie in the module's memory until the next call.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/sjis.h"
#include "disk/disk_image.h"
#include "tool/json_writer.h"

namespace {

std::optional<krsx::disk::DiskImage>& opened() {
  static std::optional<krsx::disk::DiskImage> image;
  return image;
}

std::string& given_bytes() {
  static std::string bytes;
  return bytes;
}

const char* answer(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

const char* failure(const std::string& message) {
  krsx::tool::JsonWriter json;
  json.begin_object().key("ok").value(false).key("error").value(message).end_object();
  return answer(json.text());
}

std::string date_of(const krsx::disk::DosTime& when) {
  char text[20];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (when.date >> 9),
                (when.date >> 5) & 15, when.date & 31, when.time >> 11, (when.time >> 5) & 63);
  return text;
}

std::optional<int> volume_number(int volume) {
  return volume > 0 ? std::optional<int>(volume) : std::nullopt;
}

}  // namespace

extern "C" {

// {"ok":true,"kind":"D88 (2HD)","writable":true,"volumes":[{"number":1,"title":"...",
// "fat":12,"size":N,"free":N,"files":[{"path":"SUB/KRSX.DAT","size":N,"date":"...",
// "folder":false}]}],"notes":[...]}, or {"ok":false,"error":"..."}.
EMSCRIPTEN_KEEPALIVE const char* krsx_disk_open(const char* bytes, int size) {
  opened().reset();
  krsx::Result<krsx::disk::DiskImage> image =
      krsx::disk::DiskImage::read(std::string(bytes, static_cast<std::size_t>(size)));
  if (!image) return failure(image.message());
  opened() = std::move(*image);
  const krsx::disk::DiskImage& disk = *opened();
  krsx::tool::JsonWriter json;
  json.begin_object().key("ok").value(true).key("kind").value(disk.kind());
  json.key("writable").value(disk.writable()).key("volumes").begin_array();
  for (std::size_t index = 0; index < disk.places().size(); ++index) {
    const krsx::disk::FatVolume& volume = disk.volume(index);
    json.begin_object().key("number").value(disk.places()[index].number);
    json.key("title").value(disk.places()[index].title).key("fat").value(volume.fat_bits());
    json.key("size").value(static_cast<std::int64_t>(volume.size_bytes()));
    json.key("free").value(static_cast<std::int64_t>(volume.free_bytes()));
    json.key("files").begin_array();
    for (const krsx::disk::FileEntry& file : volume.files()) {
      json.begin_object().key("path").value(krsx::sjis_to_utf8(file.path));
      json.key("size").value(static_cast<std::int64_t>(file.size));
      json.key("date").value(date_of(file.time)).key("folder").value(file.folder()).end_object();
    }
    json.end_array().end_object();
  }
  json.end_array().key("notes").begin_array();
  for (const std::string& note : disk.notes()) json.value(note);
  json.end_array().end_object();
  return answer(json.text());
}

// {"ok":true,"size":N,"volume":V} with the bytes at krsx_disk_bytes(), or the error. volume 0:
// the one volume that holds the name.
EMSCRIPTEN_KEEPALIVE const char* krsx_disk_get(const char* path, int volume) {
  if (!opened()) return failure("no disk image is open");
  std::optional<std::string> name = krsx::utf8_to_sjis(path);
  if (!name) return failure(std::string(path) + ": holds a character that Shift-JIS cannot hold");
  krsx::Result<std::size_t> index = opened()->volume_holding(*name, volume_number(volume));
  if (!index) return failure(index.message());
  krsx::Result<std::string> data = opened()->volume(*index).read(*name);
  if (!data) return failure(data.message());
  given_bytes() = std::move(*data);
  krsx::tool::JsonWriter json;
  json.begin_object().key("ok").value(true).key("size").value(given_bytes().size());
  json.key("volume").value(static_cast<int>(*index + 1)).end_object();
  return answer(json.text());
}

// The opened image with the bytes as path: {"ok":true,"size":N,"replaced":true,"title":"..."}
// with the new image at krsx_disk_bytes(), or the error. The opened image stays as it was.
EMSCRIPTEN_KEEPALIVE const char* krsx_disk_put(const char* path, int volume, const char* bytes,
                                               int size, int year, int month, int day, int hour,
                                               int minute, int second) {
  if (!opened()) return failure("no disk image is open");
  std::optional<std::string> name = krsx::utf8_to_sjis(path);
  if (!name) return failure(std::string(path) + ": holds a character that Shift-JIS cannot hold");
  krsx::Result<std::size_t> index = opened()->volume_for_writing(*name, volume_number(volume));
  if (!index) return failure(index.message());
  const bool replacing = opened()->volume(*index).find(*name) != nullptr;
  krsx::Result<std::string> image =
      opened()->with_file(*index, *name, std::string_view(bytes, static_cast<std::size_t>(size)),
                          krsx::disk::dos_time(year, month, day, hour, minute, second));
  if (!image) return failure(image.message());
  given_bytes() = std::move(*image);
  krsx::tool::JsonWriter json;
  json.begin_object().key("ok").value(true).key("size").value(given_bytes().size());
  json.key("replaced").value(replacing).key("title").value(opened()->places()[*index].title);
  json.end_object();
  return answer(json.text());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* krsx_disk_bytes() {
  return reinterpret_cast<const std::uint8_t*>(given_bytes().data());
}

}  // extern "C"
