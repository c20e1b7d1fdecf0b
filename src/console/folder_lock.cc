#include "console/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace krsx {

Result<FolderLock> FolderLock::take(const std::string& folder) {
  const std::string shown = folder.empty() ? "." : folder;
  int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return Error{shown + ": the folder does not exist"};
    if (error == ENOTDIR) return Error{shown + ": is not a folder"};
    return Error{shown + ": cannot open the folder: " + std::strerror(error)};
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      // The current folder is the programs' own; another folder is named.
      return Error{(shown == "." ? std::string() : shown + ": ") +
                   "another run of KRSXLIB, KRSXMAK or krsxtool is writing in this folder; "
                   "nothing was touched: try again when it has ended"};
    }
    return Error{shown + ": cannot lock the folder: " + std::strerror(error)};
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
