// FolderLock: one run writes in a folder at a time. KRSXLIB, KRSXMAK and the krsxtool commands
// that write take an exclusive advisory lock (flock) on the folder itself before they touch
// anything there, and a run that finds it taken stops at once: two runs in one folder would read
// each other's unfinished files and mix their writes. Locking the folder's own descriptor leaves
// no lock file behind, and the kernel lets the lock go with the process, however it ends.
#pragma once

#include <string>

#include "base/result.h"

namespace krsx {

class FolderLock {
 public:
  // The lock of the folder, or why it cannot be had ("another run of ... is writing in this
  // folder; ...", or why the folder cannot be opened), for the caller to put after the name of
  // what it was about to write.
  static Result<FolderLock> take(const std::string& folder);

  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace krsx
