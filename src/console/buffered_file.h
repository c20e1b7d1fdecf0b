// BufferedFile: one open file of the file table, read through a bounded cache and written
// through a bounded write-behind buffer, so that the dialogues' many small reads and writes at
// explicit positions reach the file system as few large ones.
//
// - Reads are served from one cached stretch of at most kReadCacheBytes (a big file is never
//   held whole); a read outside it loads the stretch around it. A read larger than the cache
//   goes straight to the file. A file that is only read may be held whole instead (read_whole(),
//   up to kWholeFileBytes), so that searching it again from an earlier place reads nothing.
// - Across a wait for the user the cached bytes are kept while the file's stamp (its size and
//   the times of its last change) stays as it was before the wait; a file system that cannot
//   tell has them read again.
// - Writes collect in one contiguous stretch of at most kWriteBufferBytes: a write that lies in
//   it or continues it joins it, any other write first sends the stretch on. What is buffered
//   is seen by every read and by size(), so the file reads as if each write had gone out at
//   once.
// - With reserve_ahead(), writes ask the file system to hold the room ahead of them
//   (kReservationStep bytes at a time), once the file's writes have had to be sent on early
//   kEarlyFlushesBeforeReserving times: a file written between few changes of the screen is not
//   worth the reservation and its giving back. A buffered write within held room cannot fail, so
//   the file table may keep it buffered while the user sees the screen change;
//   holds_writes_that_may_fail() tells whether anything buffered lies outside it. Once a
//   reservation is refused or cut short (a file-size limit), the file asks no more, and its
//   writes beyond the held room are sent on before the screen changes, as without reservations.
// - flush() sends the buffer on. Its failure is the failure the write would have had, worded the
//   same ("NAME: cannot write: CAUSE"), and the buffer is gone afterwards. The file table flushes
//   before anything outside the table can observe the file, so a run still ends at the same point
//   with the same message and the same files.
// Failures end the run (fail(), status 1) with a message naming the file and the cause.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/file_system.h"

namespace krsx {

// Ends the run: "NAME: WHAT: CAUSE" with the system's text for the error number.
[[noreturn]] void file_failure(std::string_view name, std::string_view what, int error);

class BufferedFile {
 public:
  static constexpr std::size_t kReadCacheBytes = 16 * 1024;
  static constexpr std::size_t kWriteBufferBytes = 32 * 1024;
  // The room asked for ahead of a write that passes the held room: a few courses of a series.
  static constexpr std::int64_t kReservationStep = 64 * 1024;
  static constexpr int kEarlyFlushesBeforeReserving = 8;
  // The largest file read_whole() holds whole: more than any series file the programs make.
  static constexpr std::int64_t kWholeFileBytes = 1024 * 1024;

  BufferedFile(std::unique_ptr<OpenedFile> file, std::string name);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // The name as found in the folder.
  const std::string& name() const { return name_; }
  // Up to count bytes from the 0-based offset; fewer at the end of the file. The view lies in the
  // file's own storage and holds until the next call on this file.
  std::string_view read(std::int64_t offset, std::size_t count);
  // What the cached stretch holds from the 0-based offset on (loading the stretch around it when
  // it holds none): at least one byte unless the file ends there. Same lifetime as read().
  std::string_view read_stretch(std::int64_t offset);
  void write(std::int64_t offset, std::string_view bytes);
  std::int64_t size();
  void flush();
  // Flushes, then sends the file to the disk (fsync); a failure ends the run as a write's would.
  void sync();
  // Put after the message of a write that fails for want of room (a full disk, a quota).
  void note_on_full_disk(std::string note) { full_disk_note_ = std::move(note); }
  // From now on, writes ask for their room to be held ahead of them.
  void reserve_ahead() { reserving_ = true; }
  // Whether something buffered lies outside the held room, so that sending it on may fail.
  bool holds_writes_that_may_fail() const { return may_fail_; }
  // Sends the buffer on when it holds such writes, before something else happens that a failure
  // would have stopped.
  void flush_early() {
    if (!may_fail_) return;
    ++early_flushes_;
    flush();
  }
  // Forgets the buffered writes (the file is being abandoned); never throws.
  void drop_buffered_writes() noexcept;
  // Forgets the cached stretch, so that the next read sees the file as it is now.
  void forget_cache() noexcept;
  // Forgets it and gives its memory back.
  void release_cache() noexcept;
  // Whether anything was written through this file.
  bool written() const { return written_; }
  // The program is about to wait for the user: the next read keeps the cached bytes only if the
  // file's stamp is still the one it has now.
  void check_cache_after_wait();
  // From now on, a stretch that must be loaded is the whole file when it is no larger than
  // kWholeFileBytes and nothing was written through this file.
  void read_whole() { whole_ = true; }

 private:
  bool cache_holds(std::int64_t offset, std::size_t count) const;
  void load_cache(std::int64_t offset, std::size_t count);
  bool load_whole();
  void check_stamp();
  std::int64_t buffer_end() const {
    return buffer_offset_ + static_cast<std::int64_t>(buffer_.size());
  }
  static constexpr std::int64_t kEndUnknown = INT64_MAX;
  std::int64_t known_end() const;
  // Up to size bytes from offset, fewer where the file ends (found by a read that gives none, or
  // by reaching end, where the file is known to end).
  std::size_t read_through(std::int64_t offset, char* into, std::size_t size,
                           std::int64_t end = kEndUnknown);
  void write_through(std::int64_t offset, std::string_view bytes);
  bool room_held(std::int64_t offset, std::int64_t end);
  void ask_for_room(std::int64_t end);

  std::unique_ptr<OpenedFile> file_;
  std::string name_;
  std::unique_ptr<char[]> cache_;  // cache_capacity_ bytes, made by the first read that needs it
  std::size_t cache_capacity_ = 0;
  std::size_t cache_size_ = 0;  // how much of it the file filled
  std::string large_read_;      // what the last read larger than the cache got
  std::int64_t cache_offset_ = 0;
  bool cache_valid_ = false;
  bool cache_reaches_end_ = false;  // the file ended inside the cached stretch
  bool whole_ = false;
  bool written_ = false;
  bool size_known_ = false;  // known_size_ holds the length since the last wait
  std::int64_t known_size_ = 0;
  bool stamp_to_check_ = false;  // a wait came since the stamp below was taken
  FileStamp stamp_before_wait_;
  std::string buffer_;
  std::int64_t buffer_offset_ = 0;
  std::string full_disk_note_;
  bool may_fail_ = false;  // something buffered lies outside the held room
  bool reserving_ = false;
  bool asks_ended_ = false;  // a reservation was refused or cut short
  int early_flushes_ = 0;
  std::int64_t reserved_end_ = 0;  // the room of [0, reserved_end_) is held
  std::int64_t known_end_ = 0;     // the file's end as far as it is known: no hole below it
};

}  // namespace krsx
