#include "console/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace krsx {

Result<FolderLock> FolderLock::take(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return Error{"its folder does not exist"};
    if (error == ENOTDIR) return Error{"what should be its folder is not a folder"};
    return Error{std::string("cannot open its folder: ") + std::strerror(error)};
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return Error{
          "another run of KRSXLIB, KRSXMAK or krsxtool is writing in this folder; "
          "nothing was touched: try again when it has ended"};
    }
    return Error{std::string("cannot lock its folder: ") + std::strerror(error)};
  }
  return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
}

}  // namespace krsx
