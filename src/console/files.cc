#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/program_end.h"

namespace krsx {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

[[noreturn]] void file_failure(std::string_view name, std::string_view what, int error) {
  fail(std::string(name) + ": " + std::string(what) + ": " + std::strerror(error));
}

}  // namespace

FileTable::FileTable(std::filesystem::path directory) : directory_(std::move(directory)) {}

FileTable::~FileTable() {
  for (auto& [number, file] : open_) ::close(file.fd);
}

std::optional<std::string> FileTable::find(std::string_view name) const {
  std::error_code error;
  if (std::filesystem::symlink_status(path_of(name), error).type() != std::filesystem::file_type::not_found &&
      !error)
    return std::string(name);
  std::optional<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    std::string candidate = entry.path().filename().string();
    if (same_name(candidate, name) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

std::filesystem::path FileTable::path_of(std::string_view name) const { return directory_ / std::string(name); }

bool FileTable::exists(std::string_view name) const { return find(name).has_value(); }

void FileTable::open(std::string_view name, int number) {
  throw_if_signalled();
  close(number);
  std::string on_disk = find(name).value_or(std::string(name));
  int fd = ::open(path_of(on_disk).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) file_failure(on_disk, "cannot open", errno);
  struct stat info {};
  if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    file_failure(on_disk, "cannot open", EISDIR);
  }
  open_[number] = OpenFile{fd, on_disk, 1};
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
  struct stat info {};
  if (fstat(file.fd, &info) != 0) file_failure(file.name, "cannot read its length", errno);
  return info.st_size;
}

void FileTable::seek(int number, std::int64_t position) {
  OpenFile& file = get(number, "seek");
  if (position < 1) fail(file.name + ": position " + std::to_string(position) + " is before the file");
  file.position = position;
}

std::string FileTable::read(int number, std::int64_t count) {
  OpenFile& file = get(number, "read");
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(file.fd, bytes.data() + got, bytes.size() - got, file.position - 1 + got);
    if (n < 0 && errno == EINTR) {
      throw_if_signalled();
      continue;
    }
    if (n < 0) file_failure(file.name, "cannot read", errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  file.position += static_cast<std::int64_t>(got);
  return bytes;
}

void FileTable::write(int number, std::int64_t position, std::string_view bytes) {
  OpenFile& file = get(number, "write");
  if (position < 1) fail(file.name + ": position " + std::to_string(position) + " is before the file");
  std::size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = ::pwrite(file.fd, bytes.data() + put, bytes.size() - put, position - 1 + put);
    if (n < 0 && errno == EINTR) {
      throw_if_signalled();
      continue;
    }
    if (n <= 0) file_failure(file.name, "cannot write", n < 0 ? errno : ENOSPC);
    put += static_cast<std::size_t>(n);
  }
  file.position = position + static_cast<std::int64_t>(bytes.size());
}

std::int64_t FileTable::position(int number) const {
  auto found = open_.find(number);
  return found == open_.end() ? 1 : found->second.position;
}

void FileTable::remove(std::string_view name) {
  throw_if_signalled();
  auto on_disk = find(name);
  if (!on_disk) file_failure(name, "cannot delete", ENOENT);
  if (::unlink(path_of(*on_disk).c_str()) != 0) file_failure(*on_disk, "cannot delete", errno);
}

void FileTable::close(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  ::close(found->second.fd);
  open_.erase(found);
}

void FileTable::close_all() {
  for (auto& [number, file] : open_) ::close(file.fd);
  open_.clear();
}

void FileTable::set_unfinished(std::string_view name) { unfinished_ = find(name).value_or(std::string(name)); }

void FileTable::clear_unfinished() { unfinished_.reset(); }

void FileTable::abandon_unfinished() noexcept {
  close_all();
  if (unfinished_) {
    ::unlink(path_of(*unfinished_).c_str());
    unfinished_.reset();
  }
}

}  // namespace krsx
