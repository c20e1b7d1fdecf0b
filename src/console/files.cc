#include "console/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"

namespace krsx {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

[[noreturn]] void before_the_file(const std::string& name, std::int64_t position) {
  fail(name + ": position " + std::to_string(position) + " is before the file");
}

}  // namespace

FileTable::FileTable(std::filesystem::path directory)
    : owned_system_(std::make_unique<PosixFileSystem>(std::move(directory))), system_(*owned_system_) {}

FileTable::FileTable(FileSystem& system) : system_(system) {}

FileTable::~FileTable() = default;

// The exact name when something has it, else the first of the names that differ only in case.
std::optional<std::string> FileTable::find(std::string_view name) const {
  std::string exact(name);
  if (system_.exists(exact)) return exact;
  std::optional<std::string> found;
  for (const std::string& candidate : system_.list()) {
    if (same_name(candidate, name) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

bool FileTable::exists(std::string_view name) const { return find(name).has_value(); }

void FileTable::open(std::string_view name, int number) {
  throw_if_signalled();
  close(number);
  flush();
  std::string on_disk = find(name).value_or(std::string(name));
  int error = 0;
  std::unique_ptr<OpenedFile> file = system_.open_or_create(on_disk, error);
  if (!file) file_failure(on_disk, "cannot open", error);
  open_[number] = OpenFile{std::make_unique<BufferedFile>(std::move(file), on_disk), 1};
}

bool FileTable::is_open(int number) const { return open_.count(number) != 0; }

FileTable::OpenFile& FileTable::get(int number, std::string_view operation) {
  throw_if_signalled();
  auto found = open_.find(number);
  if (found == open_.end())
    fail("file number " + std::to_string(number) + " is not open (" + std::string(operation) + ")");
  return found->second;
}

std::int64_t FileTable::length(int number) {
  OpenFile& file = get(number, "length");
  flush();
  return file.file->size();
}

void FileTable::seek(int number, std::int64_t position) {
  OpenFile& file = get(number, "seek");
  if (position < 1) before_the_file(file.file->name(), position);
  file.position = position;
}

std::string FileTable::read(int number, std::int64_t count) { return std::string(read_view(number, count)); }

std::string_view FileTable::read_view(int number, std::int64_t count) {
  OpenFile& file = get(number, "read");
  std::string_view bytes =
      file.file->read(file.position - 1, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  file.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
}

void FileTable::write(int number, std::int64_t position, std::string_view bytes) {
  OpenFile& file = get(number, "write");
  if (position < 1) before_the_file(file.file->name(), position);
  file.file->write(position - 1, bytes);
  writes_buffered_ = true;
  file.position = position + static_cast<std::int64_t>(bytes.size());
}

std::int64_t FileTable::position(int number) const {
  auto found = open_.find(number);
  return found == open_.end() ? 1 : found->second.position;
}

void FileTable::remove(std::string_view name) {
  throw_if_signalled();
  flush();
  auto on_disk = find(name);
  if (!on_disk) file_failure(name, "cannot delete", ENOENT);
  if (int error = system_.remove(*on_disk); error != 0) file_failure(*on_disk, "cannot delete", error);
}

void FileTable::close(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  flush();
  open_.erase(found);
}

void FileTable::close_all() {
  flush();
  open_.clear();
}

void FileTable::flush() {
  // The console flushes before every change the display is told of, which is far more often
  // than anything is written.
  if (!writes_buffered_) return;
  for (auto& [number, file] : open_) file.file->flush();
  writes_buffered_ = false;
}

void FileTable::settle() {
  flush();
  for (auto& [number, file] : open_) file.file->forget_cache();
}

void FileTable::set_unfinished(std::string_view name) {
  flush();
  unfinished_ = find(name).value_or(std::string(name));
}

void FileTable::clear_unfinished() {
  flush();
  unfinished_.reset();
}

void FileTable::abandon_unfinished() noexcept {
  for (auto& [number, file] : open_) {
    if (unfinished_ && file.file->name() == *unfinished_) file.file->drop_buffered_writes();
  }
  open_.clear();  // the other files' writes go out as they close, as far as they can
  if (unfinished_) {
    system_.remove(*unfinished_);
    unfinished_.reset();
  }
}

}  // namespace krsx
