#include "console/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace krsx {
namespace {

IoResult outcome(ssize_t count) {
  if (count < 0) return IoResult{0, errno};
  return IoResult{count, 0};
}

class PosixFile : public OpenedFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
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
  int sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }

 private:
  int fd_;
};

// The file that open() gives with these flags, if it is a regular file.
std::unique_ptr<OpenedFile> open_regular(const std::filesystem::path& path, int flags, int& error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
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

std::unique_ptr<OpenedFile> PosixFileSystem::create_new(const std::string& name, int& error) {
  return open_regular(path_of(name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, error);
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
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
  const int looked = follow_link ? ::stat(path_of(name).c_str(), &info) : ::lstat(path_of(name).c_str(), &info);
  if (looked != 0) {
    if (errno != ENOENT) identity.error = errno;
    return identity;
  }
  using Kind = FileIdentity::Kind;
  identity.kind = S_ISREG(info.st_mode)   ? Kind::regular
                  : S_ISDIR(info.st_mode) ? Kind::directory
                  : S_ISLNK(info.st_mode) ? Kind::link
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

std::vector<std::string> PosixFileSystem::list() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace krsx
