// FolderLock: one run writes in a folder at a time. KRSXLIB, KRSXMAK and the krsxtool commands
// that write take an exclusive advisory lock (flock) on the folder itself before they touch
// anything there, and a run that finds it taken stops at once: two runs in one folder would read
// each other's unfinished files and mix their writes. Locking the folder's own descriptor leaves
// no lock file behind, and the kernel lets the lock go with the process, however it ends.
//
// Where the folder's file system does not support the lock (NFS refuses flock on a folder with
// EBADF or ENOLCK, some FUSE mounts with EOPNOTSUPP), the run goes on without it: held() is false
// and warning() says so, once, for the caller to pass on.
#pragma once

#include <string>

#include "base/result.h"

namespace krsx {

class FolderLock {
 public:
  // flock(2), or a stand-in for tests.
  using LockCall = int (*)(int fd, int operation);

  // The lock of the folder, or why it cannot be had ("another run of ... is writing in this
  // folder; ...", or why the folder cannot be opened), for the caller to put after the name of
  // what it was about to write.
  static Result<FolderLock> take(const std::string& folder, LockCall lock_call = nullptr);

  FolderLock(FolderLock&& other) noexcept
      : fd_(other.fd_), held_(other.held_), warning_(std::move(other.warning_)) {
    other.fd_ = -1;
  }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Whether the folder is locked; false only where its file system does not support the lock.
  bool held() const { return held_; }
  // When it is not held: "could not lock the folder (CAUSE): ...", else empty.
  const std::string& warning() const { return warning_; }

 private:
  FolderLock(int fd, bool held, std::string warning)
      : fd_(fd), held_(held), warning_(std::move(warning)) {}
  int fd_ = -1;
  bool held_ = false;
  std::string warning_;
};

}  // namespace krsx
