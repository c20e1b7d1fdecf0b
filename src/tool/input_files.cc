#include "tool/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/names.h"
#include "formats/library.h"
#include "formats/series.h"

namespace krsx::tool {

namespace {

// 18 sections (lgo, bgm and the map and direction sections of eight courses), each a header and
// at most 65535 data bytes, which is all its two-byte data length field can count.
constexpr std::size_t kMostSectionBytes = series::kSectionHeaderBytes + 65535;
constexpr std::size_t kSeriesLimit = 18 * kMostSectionBytes;
constexpr std::size_t kHeaderLimit = 2 * kMostSectionBytes;
// Far above the 28144 bytes of a sound one, so that a long one can still be looked at.
constexpr std::size_t kLibraryLimit = 64 * 1024;
// A plan is a few hundred bytes; this leaves room for any amount of comments.
constexpr std::size_t kPlanLimit = 1024 * 1024;
constexpr std::size_t kReadPiece = 64 * 1024;

const char* kind_name(InputKind kind) {
  switch (kind) {
    case InputKind::series: return "a series file";
    case InputKind::header: return "a header file";
    case InputKind::library: return "a library file";
    case InputKind::plan: return "a course plan";
    case InputKind::any: return "a series file";
  }
  return "a file";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Error too_large(std::size_t size, InputKind kind, bool known) {
  const std::string limit = std::to_string(input_limit(kind));
  if (!known)
    return Error{"holds more than " + limit + " bytes, the most " + kind_name(kind) +
                 " can hold: not read"};
  return Error{"is " + std::to_string(size) + " bytes, more than the " + limit + " bytes " +
               kind_name(kind) + " can hold: not read"};
}

// The path as given, or, when nothing has that name, the name in its folder that differs from it
// only in case, as the programs would find it.
std::string as_found(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) return path;
  const std::filesystem::path given(path);
  const FolderNames folder(given.parent_path().string());
  const std::optional<std::string> found = folder.find(given.filename().string());
  return found ? (given.parent_path() / *found).string() : path;
}

}  // namespace

std::size_t input_limit(InputKind kind) {
  switch (kind) {
    case InputKind::series: return kSeriesLimit;
    case InputKind::header: return kHeaderLimit;
    case InputKind::library: return kLibraryLimit;
    case InputKind::plan: return kPlanLimit;
    case InputKind::any: return kSeriesLimit;
  }
  return kSeriesLimit;
}

Result<std::string> read_input(const std::string& given, InputKind kind) {
  const std::string path = as_found(given);
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == EISDIR) return Error{"is a folder, not a file"};
    return Error{std::string("cannot be read: ") + std::strerror(errno)};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return Error{std::string("cannot be read: ") + std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return Error{"is a folder, not a file"};
  const std::size_t limit = input_limit(kind);
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<std::size_t>(info.st_size) > limit) {
    return too_large(static_cast<std::size_t>(info.st_size), kind, true);
  }
  // Reads block again: O_NONBLOCK only kept a FIFO without a writer from holding the open.
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  std::string bytes;
  bytes.reserve(regular ? static_cast<std::size_t>(info.st_size) : kReadPiece);
  for (;;) {
    const std::size_t had = bytes.size();
    if (had > limit) return too_large(had, kind, regular);
    bytes.resize(had + kReadPiece);
    const ssize_t got = ::read(file.get(), bytes.data() + had, kReadPiece);
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) return Error{std::string("cannot be read: ") + std::strerror(errno)};
    bytes.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  if (bytes.size() > limit) return too_large(bytes.size(), kind, regular);
  return bytes;
}

FolderNames::FolderNames(std::string directory) : directory_(std::move(directory)) {
  std::error_code error;
  const std::filesystem::path folder(directory_.empty() ? "." : directory_);
  if (!std::filesystem::exists(folder, error)) {
    trouble_ = "the folder does not exist";
    return;
  }
  if (!std::filesystem::is_directory(folder, error)) {
    trouble_ = "is not a folder";
    return;
  }
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    names_.push_back(entry->path().filename().string());
  }
  if (error) trouble_ = "the folder cannot be read: " + error.message();
  std::sort(names_.begin(), names_.end());
}

std::optional<std::string> FolderNames::find(const std::string& name) const {
  const std::string upper = upper_case_name(name);
  if (std::binary_search(names_.begin(), names_.end(), upper)) return upper;
  if (std::binary_search(names_.begin(), names_.end(), name)) return name;
  for (const std::string& candidate : names_) {
    if (same_name_ignoring_case(candidate, name))
      return candidate;  // the first in byte order, as the programs take it
  }
  return std::nullopt;
}

std::vector<std::string> FolderNames::twins(const std::string& name) const {
  std::vector<std::string> others;
  const std::optional<std::string> used = find(name);
  for (const std::string& candidate : names_) {
    if (candidate != used && same_name_ignoring_case(candidate, name)) others.push_back(candidate);
  }
  return others;
}

std::optional<std::string> FolderNames::twins_note(const std::string& name) const {
  const std::vector<std::string> others = twins(name);
  if (others.empty()) return std::nullopt;
  return case_twins_note(*find(name), others, false);
}

std::string in_folder(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return (std::filesystem::path(directory) / name).string();
}

std::string FolderNames::path_of(const std::string& name) const {
  return in_folder(directory_, name);
}

}  // namespace krsx::tool
