#include "console/buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/error_text.h"
#include "console/program_end.h"
#include "console/signals.h"

namespace krsx {
namespace {

// A stretch is loaded from a little before the read that needs it, at a multiple of this, so
// that the next read a little further back (a window's carry-over) is still served from it.
constexpr std::int64_t kLookBehind = 512;

}  // namespace

void file_failure(std::string_view name, std::string_view what, int error) {
  fail(std::string(name) + ": " + std::string(what) + ": " + error_text(error));
}

BufferedFile::BufferedFile(std::unique_ptr<OpenedFile> file, std::string name)
    : file_(std::move(file)), name_(std::move(name)) {}

// The owner flushes before it lets a file go; this is the last chance for writes nobody asked
// to be sent on, and a failure here can no longer be reported.
BufferedFile::~BufferedFile() {
  try {
    flush();
  } catch (...) {}
}

std::string_view BufferedFile::read(std::int64_t offset, std::size_t count) {
  if (count == 0) return {};
  if (stamp_to_check_) check_stamp();
  if (count > kReadCacheBytes) {
    if (!buffer_.empty() && buffer_end() > offset) flush();
    large_read_.resize(count);
    large_read_.resize(read_through(offset, large_read_.data(), count));
    return large_read_;
  }
  if (!cache_holds(offset, count)) load_cache(offset, count);
  std::int64_t cache_end = cache_offset_ + static_cast<std::int64_t>(cache_size_);
  if (offset >= cache_end) return {};
  std::size_t from = static_cast<std::size_t>(offset - cache_offset_);
  return std::string_view(cache_.get() + from, std::min(count, cache_size_ - from));
}

std::string_view BufferedFile::read_stretch(std::int64_t offset) {
  if (stamp_to_check_) check_stamp();
  if (!cache_holds(offset, 1)) load_cache(offset, 1);
  std::int64_t cache_end = cache_offset_ + static_cast<std::int64_t>(cache_size_);
  if (offset >= cache_end) return {};
  std::size_t from = static_cast<std::size_t>(offset - cache_offset_);
  return std::string_view(cache_.get() + from, cache_size_ - from);
}

bool BufferedFile::cache_holds(std::int64_t offset, std::size_t count) const {
  if (!cache_valid_ || offset < cache_offset_) return false;
  std::int64_t cache_end = cache_offset_ + static_cast<std::int64_t>(cache_size_);
  return offset + static_cast<std::int64_t>(count) <= cache_end || cache_reaches_end_;
}

void BufferedFile::load_cache(std::int64_t offset, std::size_t count) {
  if (whole_ && load_whole()) return;
  std::int64_t start = std::max<std::int64_t>(0, offset - kLookBehind);
  start -= start % kLookBehind;
  if (offset + static_cast<std::int64_t>(count) >
      start + static_cast<std::int64_t>(kReadCacheBytes))
    start = offset;
  // The stretch must show what is buffered, and where the file ends with it.
  if (!buffer_.empty() && buffer_end() > start) flush();
  cache_valid_ = false;
  // Only what the file gives is ever looked at, so the stretch is not cleared first (new char[]
  // leaves it as it is; not every C++ library has make_unique_for_overwrite yet).
  if (!cache_) {
    cache_ = std::unique_ptr<char[]>(new char[kReadCacheBytes]);
    cache_capacity_ = kReadCacheBytes;
  }
  cache_size_ = read_through(start, cache_.get(), kReadCacheBytes, known_end());
  cache_offset_ = start;
  cache_reaches_end_ = cache_size_ < kReadCacheBytes;
  cache_valid_ = true;
}

// The whole file in one read, one byte more than its length asked for: a file that grew
// meanwhile is read in stretches instead.
bool BufferedFile::load_whole() {
  if (written_) return false;
  IoResult length = file_->size();
  if (length.error != 0 || length.count > kWholeFileBytes) return false;
  const auto wanted = static_cast<std::size_t>(length.count) + 1;
  cache_valid_ = false;
  if (cache_capacity_ < wanted) {
    cache_.reset();  // the old stretch goes before the new one is made
    cache_ = std::unique_ptr<char[]>(new char[wanted]);
    cache_capacity_ = wanted;
  }
  cache_size_ = read_through(0, cache_.get(), wanted, length.count);
  if (cache_size_ == wanted) {
    cache_size_ = 0;
    whole_ = false;
    return false;
  }
  cache_offset_ = 0;
  cache_reaches_end_ = true;
  cache_valid_ = true;
  return true;
}

void BufferedFile::check_cache_after_wait() {
  size_known_ = false;
  if (!cache_valid_) return;
  stamp_before_wait_ = file_->stamp();
  if (!stamp_before_wait_.known()) {
    forget_cache();
    return;
  }
  stamp_to_check_ = true;
}

void BufferedFile::check_stamp() {
  stamp_to_check_ = false;
  if (cache_valid_ && file_->stamp() != stamp_before_wait_) forget_cache();
}

void BufferedFile::write(std::int64_t offset, std::string_view bytes) {
  if (bytes.empty()) return;
  written_ = true;
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  const bool held = room_held(offset, end);
  if (cache_valid_ && end > cache_offset_) forget_cache();
  if (!buffer_.empty() && (offset < buffer_offset_ || offset > buffer_end())) flush();
  if (!held) may_fail_ = true;
  if (buffer_.empty()) {
    buffer_offset_ = offset;
    buffer_.assign(bytes);
  } else if (offset == buffer_end()) {
    buffer_.append(bytes);
  } else {
    std::size_t at = static_cast<std::size_t>(offset - buffer_offset_);
    if (buffer_.size() < at + bytes.size()) buffer_.resize(at + bytes.size());
    buffer_.replace(at, bytes.size(), bytes);
  }
  if (buffer_.size() >= kWriteBufferBytes) flush();
}

// A file only read keeps its length until the next wait, as it keeps what was read of it.
std::int64_t BufferedFile::size() {
  if (size_known_ && !written_) return known_size_;
  flush();
  IoResult result = file_->size();
  if (result.error != 0) file_failure(name_, "cannot read its length", result.error);
  known_size_ = result.count;
  size_known_ = true;
  return result.count;
}

void BufferedFile::flush() {
  if (buffer_.empty()) return;
  std::string bytes = std::move(buffer_);
  buffer_.clear();
  may_fail_ = false;
  write_through(buffer_offset_, bytes);
}

void BufferedFile::sync() {
  flush();
  const int error = file_->sync();
  // A file system that cannot sync (EINVAL) keeps nothing back to sync.
  if (error != 0 && error != EINVAL) file_failure(name_, "cannot write", error);
}

void BufferedFile::drop_buffered_writes() noexcept {
  buffer_.clear();
  may_fail_ = false;
}

// A write lies in held room when it ends within it and starts at or before the file's known end
// (a write further on leaves a hole, whose room nobody asked for).
bool BufferedFile::room_held(std::int64_t offset, std::int64_t end) {
  if (!reserving_) return false;
  if (end > reserved_end_ && !asks_ended_ && early_flushes_ >= kEarlyFlushesBeforeReserving)
    ask_for_room(end);
  if (offset > known_end_ || end > reserved_end_) return false;
  known_end_ = std::max(known_end_, end);
  return true;
}

// The room is asked for from the file's end on disk, below which it is the file's own already.
void BufferedFile::ask_for_room(std::int64_t end) {
  IoResult on_disk = file_->size();
  if (on_disk.error != 0) {
    asks_ended_ = true;
    return;
  }
  known_end_ = std::max({known_end_, on_disk.count, buffer_.empty() ? 0 : buffer_end()});
  const std::int64_t from = std::max(on_disk.count, reserved_end_);
  const std::int64_t wanted_end = std::max(end, from) + kReservationStep;
  IoResult held = file_->reserve(from, wanted_end - from);
  if (held.error != 0) {
    asks_ended_ = true;
    return;
  }
  reserved_end_ = from + held.count;
  if (reserved_end_ < wanted_end) asks_ended_ = true;
}

void BufferedFile::release_cache() noexcept {
  forget_cache();
  cache_.reset();
  cache_capacity_ = 0;
}

void BufferedFile::forget_cache() noexcept {
  cache_valid_ = false;
  cache_size_ = 0;
  stamp_to_check_ = false;
}

// A file only read keeps its length until the next wait (size()), so a read that reaches it has
// found the end: no further read is made to see it.
std::int64_t BufferedFile::known_end() const {
  return size_known_ && !written_ && buffer_.empty() ? known_size_ : kEndUnknown;
}

std::size_t BufferedFile::read_through(std::int64_t offset, char* into, std::size_t size,
                                       std::int64_t end) {
  std::size_t got = 0;
  while (got < size && offset + static_cast<std::int64_t>(got) < end) {
    IoResult result =
        file_->read_at(offset + static_cast<std::int64_t>(got), into + got, size - got);
    if (result.error == EINTR) {
      throw_if_signalled();
      continue;
    }
    if (result.error != 0) file_failure(name_, "cannot read", result.error);
    if (result.count == 0) break;
    got += static_cast<std::size_t>(result.count);
  }
  return got;
}

void BufferedFile::write_through(std::int64_t offset, std::string_view bytes) {
  std::size_t put = 0;
  while (put < bytes.size()) {
    IoResult result = file_->write_at(offset + static_cast<std::int64_t>(put), bytes.data() + put,
                                      bytes.size() - put);
    if (result.error == EINTR) {
      throw_if_signalled();
      continue;
    }
    // A write that takes no byte and names no cause is a full disk.
    if (result.error != 0 || result.count <= 0) {
      const int error = result.error != 0 ? result.error : ENOSPC;
      if ((error == ENOSPC || error == EDQUOT) && !full_disk_note_.empty())
        fail(name_ + ": cannot write: " + error_text(error) + full_disk_note_);
      file_failure(name_, "cannot write", error);
    }
    put += static_cast<std::size_t>(result.count);
  }
}

}  // namespace krsx
