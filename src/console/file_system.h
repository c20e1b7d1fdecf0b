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
#include <optional>
#include <string>
#include <vector>

namespace krsx {

// A count of bytes (or a size), or the error number of a failure (then count is 0).
struct IoResult {
  std::int64_t count = 0;
  int error = 0;
};

// What tells a file's contents changed without reading them: its size and the times of its last
// change (of the bytes, and of the file's own record, which no program can set back). Unknown
// when the file system cannot tell.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool known() const { return size >= 0; }
  bool operator==(const FileStamp&) const = default;
};

// What has a name, as lstat (or stat) sees it.
struct FileIdentity {
  enum class Kind { none, regular, directory, link, fifo, device, other } kind = Kind::none;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  int error = 0;  // why the name could not be looked at, when it is not ENOENT
  bool same_file(const FileIdentity& other) const {
    return kind != Kind::none && other.kind != Kind::none && device == other.device &&
           inode == other.inode;
  }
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
  // The file's stamp as it is now; unknown (the default) when it cannot be had, and then whatever
  // was read of the file is read again after the user could have changed it.
  virtual FileStamp stamp() { return {}; }
  // Sends what was written to the disk (fsync); 0, or the error number.
  virtual int sync() { return 0; }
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
  // What the open file is, as its open found it (a regular file's device and inode); unknown
  // (Kind::none) where the file system does not tell, and then the name is looked at instead.
  virtual FileIdentity identity() const { return {}; }
};

// A name of the folder and what the listing itself tells it is (readdir's d_type), Kind::none
// where it tells nothing, so that a name listed as a regular file needs no look of its own.
struct ListedName {
  std::string name;
  FileIdentity::Kind kind = FileIdentity::Kind::none;
};

// What a kind of file is, for a message that follows its name: "a folder", "a symbolic link",
// "a FIFO", "a device or another special file".
inline std::string kind_text(FileIdentity::Kind kind) {
  switch (kind) {
    case FileIdentity::Kind::directory: return "a folder";
    case FileIdentity::Kind::link: return "a symbolic link";
    case FileIdentity::Kind::fifo: return "a FIFO";
    default: return "a device or another special file";
  }
}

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
  // The same names with what the listing tells of their kinds; by default it tells nothing.
  virtual std::vector<ListedName> list_with_kinds() const {
    std::vector<ListedName> listed;
    for (std::string& name : list()) listed.push_back(ListedName{std::move(name)});
    return listed;
  }
  // A number that changes when a name is added to the folder or taken from it (the folder's
  // modification time in nanoseconds), or nothing where that cannot be told: a listing is then
  // as old as the last wait for the user.
  virtual std::optional<std::int64_t> change_stamp() const { return std::nullopt; }

  // For files that the programs only read: a regular file for reading alone. A link is not
  // followed (ELOOP) and a FIFO or a device is not waited for: the open never blocks.
  virtual std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) = 0;

  // What the whole-file writer needs (whole_file.h). Names may hold a folder part ("plans/a");
  // it is taken below this file system's folder.
  // A new regular file that nothing had the name of (O_CREAT | O_EXCL, no link followed); EEXIST
  // when something has it.
  virtual std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) = 0;
  // Renames over whatever has the name `to`; 0, or the error number.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Sends the folder that holds name to the disk, so that a rename lasts; 0, or the error number.
  virtual int sync_folder_of(const std::string& name) = 0;
  // 0 when a new file may be made in the folder that holds name, else why not (ENOENT, ENOTDIR,
  // EROFS, EACCES).
  virtual int can_create_beside(const std::string& name) const = 0;
  // What has the name; with follow_link, what a link there leads to.
  virtual FileIdentity identify(const std::string& name, bool follow_link = false) const = 0;
};

}  // namespace krsx
