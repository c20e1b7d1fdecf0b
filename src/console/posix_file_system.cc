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

 private:
  int fd_;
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

std::vector<std::string> PosixFileSystem::list() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace krsx
