// FileTable: the byte-addressed files of the old machine, addressed by file numbers (the programs
// use 1 and 2), in the one folder a FileSystem gives. Positions are 1-based. Names are matched
// without regard to case, as on the old system: opening "krsx.LB5" finds an existing KRSX.LB5 or
// krsx.lb5; a new file takes the name as given. A failing operation ends the run (status 1) with
// a message naming the file and the cause. The folder is listed once, not at every look for a
// name, and listed again after each wait for the user.
//
// Reads and writes are buffered (see BufferedFile). Everything the table does besides reading,
// writing, seeking and telling a position first sends on every buffered write that may still fail
// (settle() and flush() send every one), and so does the console before the user sees anything;
// so a write that fails ends the run where it did when every write went out at once, with the
// same message and files. With hold_writes_in_reserved_room(), the files ask the file system to
// hold the room ahead of their writes, and a write in held room, which cannot fail, stays
// buffered meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/buffered_file.h"
#include "console/file_system.h"

namespace krsx {

class FileTable {
 public:
  // The real folder at directory.
  explicit FileTable(std::filesystem::path directory = ".");
  // The folder that system gives; it must outlive the table.
  explicit FileTable(FileSystem& system);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens for reading and writing, creating an empty file when none exists.
  void open(std::string_view name, int number);
  bool is_open(int number) const;
  std::int64_t length(int number);
  void seek(int number, std::int64_t position);
  // Reads up to count bytes from the current position and advances it; fewer (possibly none)
  // at the end of the file, which is no error.
  std::string read(int number, std::int64_t count);
  // The same read without a copy. The view holds until the next call on the table that names
  // this file number, opens, closes, removes or settles (a write to another file keeps it).
  std::string_view read_view(int number, std::int64_t count);
  // From the current position on, as much as the file's read stretch holds (at most a stretch,
  // at least one byte unless the file ends), without a copy; the position moves past it. The
  // view holds as read_view's does.
  std::string_view read_stretch(int number);
  // Writes all bytes starting at position, extending the file as needed; the current position
  // then lies behind them.
  void write(int number, std::int64_t position, std::string_view bytes);
  // The position of the byte that follows the last byte read or written.
  std::int64_t position(int number) const;
  // Deletes a file by name (case-insensitive); a missing file is a failure.
  void remove(std::string_view name);
  bool exists(std::string_view name) const;
  // Closing a number that is not open is passed over.
  void close(int number);
  void close_all();

  // Sends every buffered write on; a failure ends the run as the write would have.
  void flush();
  // The folder below the table, for files written whole (whole_file.h).
  FileSystem& system() { return system_; }
  // Sends on every buffered write that lies outside held room, and so may still fail.
  void flush_writes_that_may_fail();
  // From now on the files opened ask for the room of their writes to be held ahead of them.
  void hold_writes_in_reserved_room() { reserving_ = true; }
  // Flushes, and forgets the folder's names: the program is about to wait for the user, who may
  // change the files meanwhile. What was read ahead is read again unless the file's stamp (its
  // size and times of change) is the same after the wait.
  void settle();
  // The file is read whole into memory at its first read (up to BufferedFile::kWholeFileBytes,
  // and while nothing is written to it), so that searching it again reads nothing.
  void read_whole(int number);

  // The output file that is still being written. On an abnormal end it is removed, because the
  // other program or the game would take a partial file for a sound one.
  void set_unfinished(std::string_view name);
  void clear_unfinished();
  const std::optional<std::string>& unfinished() const { return unfinished_; }
  // Closes everything, dropping the writes still buffered for the unfinished file, and removes
  // that file; never throws.
  void abandon_unfinished() noexcept;

 private:
  struct OpenFile {
    std::unique_ptr<BufferedFile> file;
    std::int64_t position = 1;
  };
  OpenFile& get(int number, std::string_view operation);
  std::optional<std::string> find(std::string_view name) const;
  // The folder's names by their lower-case form, listed at the first look after a wait and kept
  // current by the table's own creates and removes.
  using NamesByCase = std::map<std::string, std::set<std::string>>;
  const NamesByCase& names() const;
  void note_created(const std::string& name);
  void note_removed(const std::string& name);

  std::unique_ptr<FileSystem> owned_system_;
  FileSystem& system_;
  std::map<int, OpenFile> open_;
  // The files of the small numbers the programs use, found without a look in the map.
  static constexpr int kQuickNumbers = 4;
  std::array<OpenFile*, kQuickNumbers> quick_{};
  std::optional<std::string> unfinished_;
  bool writes_buffered_ = false;  // a write since the last flush
  bool writes_may_fail_ = false;  // one outside held room since the last flush of such writes
  bool reserving_ = false;
  mutable std::optional<NamesByCase> names_;
};

}  // namespace krsx
