// FileSystem: the one folder the programs work in, as the file table sees it. A file is opened
// for reading and writing (created empty when nothing has the name), read and written at 0-based
// offsets, measured; a name is removed; the folder is listed. Names are taken exactly as given:
// matching them without regard to case is the file table's business.
//
// Failures come back as the system's error numbers (errno values), never as exceptions, so that
// the file table words every message the same way whichever file system lies below it. Three
// kinds exist: the real folder (PosixFileSystem), a folder in memory for tests and fuzzing
// (MemoryFileSystem), and one that injects failures into either (FaultFileSystem).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace krsx {

// A count of bytes (or a size), or the error number of a failure (then count is 0).
struct IoResult {
  std::int64_t count = 0;
  int error = 0;
};

class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // Up to size bytes from offset; fewer at the end of the file (0 there), or when the system
  // hands over less, which is no failure. EINTR may come back: the caller decides.
  virtual IoResult read_at(std::int64_t offset, char* into, std::size_t size) = 0;
  // Up to size bytes at offset, extending the file as needed; a shorter count is no failure.
  virtual IoResult write_at(std::int64_t offset, const char* from, std::size_t size) = 0;
  virtual IoResult size() = 0;
  // Holds the room for the bytes [offset, offset + length) without changing the file's size, so
  // that writes there cannot fail for want of room. Gives how many bytes from offset are held
  // (fewer where a file-size limit ends them), or an error number, and then nothing is held: what
  // a refused attempt took is given back. A file system that cannot promise it refuses
  // (EOPNOTSUPP), as the default does.
  virtual IoResult reserve(std::int64_t offset, std::int64_t length) {
    (void)offset;
    (void)length;
    return IoResult{0, EOPNOTSUPP};
  }
  // Gives back what is held beyond the file's end.
  virtual void release() noexcept {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A regular file for reading and writing; nullptr with error set when it cannot be had
  // (EISDIR when a folder or anything else that is no regular file has the name).
  virtual std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) = 0;
  // 0, or the error number.
  virtual int remove(const std::string& name) = 0;
  // Whether anything (a file, a folder, a link) has exactly this name.
  virtual bool exists(const std::string& name) const = 0;
  // Every name in the folder, in no particular order; none when it cannot be read.
  virtual std::vector<std::string> list() const = 0;
};

}  // namespace krsx
