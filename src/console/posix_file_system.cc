#include "console/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace krsx {
namespace {

IoResult outcome(ssize_t count) {
  if (count < 0) return IoResult{0, errno};
  return IoResult{count, 0};
}

#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif

// File systems whose reserved room (fallocate with FALLOC_FL_KEEP_SIZE) a later write within it
// is sure to find; elsewhere (network and FUSE file systems, copy-on-write ones) nothing is asked.
bool keeps_reservations(const struct statfs& info) {
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// A failed reservation may keep a block on some file systems: it is tried only with this much
// room to spare beyond what it asks for.
constexpr std::int64_t kSpareRoom = 1 << 20;

// The largest size a file may reach (RLIMIT_FSIZE); a write past it fails whatever is held.
std::int64_t file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return INT64_MAX;
  return static_cast<std::int64_t>(limit.rlim_cur);
}

class PosixFile : public OpenedFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    release();
    ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return outcome(::pread(fd_, into, size, offset));
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    return outcome(::pwrite(fd_, from, size, offset));
  }
  IoResult size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return IoResult{0, errno};
    return IoResult{info.st_size, 0};
  }

  IoResult reserve(std::int64_t offset, std::int64_t length) override {
    struct statfs info {};
    if (::fstatfs(fd_, &info) != 0) return IoResult{0, errno};
    if (!keeps_reservations(info)) return IoResult{0, EOPNOTSUPP};
    const std::int64_t end = std::min(offset + length, file_size_limit());
    if (end <= offset) return IoResult{0, EFBIG};
    const std::int64_t free_bytes = static_cast<std::int64_t>(info.f_bavail) * info.f_bsize;
    if (free_bytes < end - offset + kSpareRoom) return IoResult{0, ENOSPC};
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, offset, end - offset) != 0) {
      const int error = errno;
      give_back(offset, end);
      return IoResult{0, error};
    }
    reserved_end_ = std::max(reserved_end_, end);
    return IoResult{end - offset, 0};
  }

  void release() noexcept override {
    if (reserved_end_ == 0) return;
    struct stat info {};
    if (::fstat(fd_, &info) == 0) give_back(info.st_size, reserved_end_);
    reserved_end_ = 0;
  }

 private:
  // Frees what is held from `from` (never below the file's end) to `to`.
  void give_back(std::int64_t from, std::int64_t to) noexcept {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return;
    from = std::max<std::int64_t>(from, info.st_size);
    if (to > from) ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from);
  }

  int fd_;
  std::int64_t reserved_end_ = 0;
};

}  // namespace

std::unique_ptr<OpenedFile> PosixFileSystem::open_or_create(const std::string& name, int& error) {
  int fd = ::open(path_of(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

int PosixFileSystem::remove(const std::string& name) {
  return ::unlink(path_of(name).c_str()) == 0 ? 0 : errno;
}

bool PosixFileSystem::exists(const std::string& name) const {
  struct stat info {};
  return ::lstat(path_of(name).c_str(), &info) == 0;
}

// readdir directly: a path object for every entry costs more than the listing itself.
std::vector<std::string> PosixFileSystem::list() const {
  std::vector<std::string> names;
  DIR* folder = ::opendir(directory_.c_str());
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(folder);
  return names;
}

}  // namespace krsx
