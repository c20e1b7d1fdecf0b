#include "console/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// Room is held ahead only where the kernel says which file system a file is on (Linux); the
// page's in-memory file system has no such thing, and there every reservation is refused.
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#define KRSX_RESERVATIONS 1
#else
#define KRSX_RESERVATIONS 0
#endif

#include <algorithm>
#include <cerrno>

namespace krsx {
namespace {

IoResult outcome(ssize_t count) {
  if (count < 0) return IoResult{0, errno};
  return IoResult{count, 0};
}

#if KRSX_RESERVATIONS
#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif

// File systems whose reserved room (fallocate with FALLOC_FL_KEEP_SIZE) a later write within it
// is sure to find; elsewhere (network and FUSE file systems, copy-on-write ones) nothing is asked.
bool keeps_reservations(const struct statfs& info) {
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
  }
}

// A failed reservation may keep a block on some file systems: it is tried only with this much
// room to spare beyond what it asks for.
constexpr std::int64_t kSpareRoom = 1 << 20;

// The largest size a file may reach (RLIMIT_FSIZE); a write past it fails whatever is held.
std::int64_t file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  return static_cast<std::int64_t>(limit.rlim_cur);
}
#endif

class PosixFile : public OpenedFile {
 public:
  // size_at_open: the length the open's own fstat saw, which the first size() gives; identity:
  // what that fstat found.
  PosixFile(int fd, std::int64_t size_at_open, FileIdentity identity)
      : fd_(fd), size_at_open_(size_at_open), identity_(identity) {}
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
    size_at_open_ = -1;
    return outcome(::pwrite(fd_, from, size, offset));
  }
  IoResult size() override {
    if (size_at_open_ >= 0) {
      const std::int64_t size = size_at_open_;
      size_at_open_ = -1;
      return IoResult{size, 0};
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return IoResult{0, errno};
    return IoResult{info.st_size, 0};
  }
  FileStamp stamp() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return {};
    auto nanoseconds = [](const struct timespec& time) {
      return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return FileStamp{info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
  }
  int sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }
  FileIdentity identity() const override { return identity_; }

  IoResult reserve(std::int64_t offset, std::int64_t length) override {
#if !KRSX_RESERVATIONS
    (void)offset;
    (void)length;
    return IoResult{0, EOPNOTSUPP};
#else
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
#endif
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
#if KRSX_RESERVATIONS
    if (to > from) ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from);
#else
    (void)to;  // nothing is held where room cannot be reserved
#endif
  }

  int fd_;
  std::int64_t size_at_open_;  // -1 once given or written
  FileIdentity identity_;
  std::int64_t reserved_end_ = 0;
};

// The file that open() gives with these flags, if it is a regular file. No link is followed and
// nothing is waited for (a FIFO without a writer, a device), so no open blocks; what is not a
// regular file is closed again at once.
std::unique_ptr<OpenedFile> open_regular(const std::filesystem::path& path, int flags, int& error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  const bool measured = ::fstat(fd, &info) == 0;
  if (measured && !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return nullptr;
  }
  // Reads and writes of a regular file never wait, so the flag stays: clearing it would cost two
  // calls for every file the course maker opens.
  FileIdentity identity;
  if (measured) {
    identity.kind = FileIdentity::Kind::regular;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
  }
  return std::make_unique<PosixFile>(fd, measured ? static_cast<std::int64_t>(info.st_size) : -1,
                                     identity);
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::unique_ptr<OpenedFile> PosixFileSystem::open_or_create(const std::string& name, int& error) {
  return open_regular(path_of(name), O_RDWR | O_CREAT, error);
}

std::unique_ptr<OpenedFile> PosixFileSystem::open_for_reading(const std::string& name, int& error) {
  return open_regular(path_of(name), O_RDONLY, error);
}

// O_EXCL makes the file or fails, so what opens is a new, empty regular file: no fstat is needed
// to tell (the file's device and inode stay unknown, and nothing asks for them).
std::unique_ptr<OpenedFile> PosixFileSystem::create_new(const std::string& name, int& error) {
  const int fd = ::open(path_of(name).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, 0, FileIdentity{});
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
  // The page's in-memory file system renames over an existing file without forgetting the
  // replaced one by name: a later file of that name would then go to the forgotten file and never
  // show in the folder. The replaced file is removed first; nothing runs in between there.
  struct stat target;
  if (::lstat(path_of(to).c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
      ::unlink(path_of(to).c_str()) != 0)
    return errno;
#endif
  return ::rename(path_of(from).c_str(), path_of(to).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::sync_folder_of(const std::string& name) {
  int fd = ::open(folder_of(path_of(name)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EINVAL ? 0 : error;  // a folder that cannot be synced has nothing to sync
}

int PosixFileSystem::can_create_beside(const std::string& name) const {
  const std::filesystem::path folder = folder_of(path_of(name));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

FileIdentity PosixFileSystem::identify(const std::string& name, bool follow_link) const {
  FileIdentity identity;
  struct stat info {};
  const int looked =
      follow_link ? ::stat(path_of(name).c_str(), &info) : ::lstat(path_of(name).c_str(), &info);
  if (looked != 0) {
    if (errno != ENOENT) identity.error = errno;
    return identity;
  }
  using Kind = FileIdentity::Kind;
  identity.kind = S_ISREG(info.st_mode)                            ? Kind::regular
                  : S_ISDIR(info.st_mode)                          ? Kind::directory
                  : S_ISLNK(info.st_mode)                          ? Kind::link
                  : S_ISFIFO(info.st_mode)                         ? Kind::fifo
                  : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? Kind::device
                                                                   : Kind::other;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.inode = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

int PosixFileSystem::remove(const std::string& name) {
  return ::unlink(path_of(name).c_str()) == 0 ? 0 : errno;
}

bool PosixFileSystem::exists(const std::string& name) const {
  struct stat info {};
  return ::lstat(path_of(name).c_str(), &info) == 0;
}

std::optional<std::int64_t> PosixFileSystem::change_stamp() const {
  struct stat info {};
  if (::stat(directory_.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::vector<std::string> PosixFileSystem::list() const {
  std::vector<std::string> names;
  for (ListedName& listed : list_with_kinds()) names.push_back(std::move(listed.name));
  return names;
}

namespace {

// What readdir's d_type tells (nothing, on a file system that leaves it DT_UNKNOWN).
FileIdentity::Kind listed_kind([[maybe_unused]] const dirent& entry) {
  using Kind = FileIdentity::Kind;
#ifdef _DIRENT_HAVE_D_TYPE
  switch (entry.d_type) {
    case DT_REG: return Kind::regular;
    case DT_DIR: return Kind::directory;
    case DT_LNK: return Kind::link;
    case DT_FIFO: return Kind::fifo;
    case DT_CHR:
    case DT_BLK: return Kind::device;
    case DT_SOCK: return Kind::other;
    default: return Kind::none;
  }
#else
  return Kind::none;
#endif
}

}  // namespace

// readdir directly: a path object for every entry costs more than the listing itself.
std::vector<ListedName> PosixFileSystem::list_with_kinds() const {
  std::vector<ListedName> names;
  DIR* folder = ::opendir(directory_.c_str());
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(ListedName{std::string(name), listed_kind(*entry)});
  }
  ::closedir(folder);
  return names;
}

}  // namespace krsx
