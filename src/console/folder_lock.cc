/*
 * Takes an exclusive flock on the folder itself, so no lock file is made. A folder that cannot be
 * opened or is locked elsewhere gives an error; a file system without such locks gives an unheld
 * lock with a warning. The open descriptor carries the lock and moves with the object.
 */
#include "console/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace krsx {
namespace {

// The errors of a file system that has no such locks, as opposed to a lock that is taken.
bool lock_unsupported(int error) {
  return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EINVAL || error == ENOSYS;
}

}  // namespace

Result<FolderLock> FolderLock::take(const std::string& folder, LockCall lock_call) {
  if (lock_call == nullptr) lock_call = ::flock;
  const std::string path = folder.empty() ? "." : folder;
  // Without O_CLOEXEC a program started by exec would inherit the descriptor and could keep the
  // lock after this one ends.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return Error{"its folder does not exist"};
    if (error == ENOTDIR) return Error{"what should be its folder is not a folder"};
    return Error{std::string("cannot open its folder: ") + std::strerror(error)};
  }
  // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK; only an interrupted call is
  // repeated.
  while (lock_call(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    if (error == EINTR) continue;
    if (lock_unsupported(error)) {
      ::close(fd);
      return FolderLock(-1, false,
                        std::string("could not lock the folder (") + std::strerror(error) +
                            "): its file system does not support it, so another run there at "
                            "the same time is not kept out");
    }
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return Error{
          "another run of KRSXLIB, KRSXMAK or krsxtool is writing in this folder; "
          "nothing was touched: try again when it has ended"};
    }
    return Error{std::string("cannot lock its folder: ") + std::strerror(error)};
  }
  return FolderLock(fd, true, {});
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    held_ = other.held_;
    warning_ = std::move(other.warning_);
    // Keeps the destructor of other from closing the descriptor now owned here.
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
}

}  // namespace krsx
