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
  } catch (...) {
  }
}

std::string_view BufferedFile::read(std::int64_t offset, std::size_t count) {
  if (count == 0) return {};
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

bool BufferedFile::cache_holds(std::int64_t offset, std::size_t count) const {
  if (!cache_valid_ || offset < cache_offset_) return false;
  std::int64_t cache_end = cache_offset_ + static_cast<std::int64_t>(cache_size_);
  return offset + static_cast<std::int64_t>(count) <= cache_end || cache_reaches_end_;
}

void BufferedFile::load_cache(std::int64_t offset, std::size_t count) {
  std::int64_t start = std::max<std::int64_t>(0, offset - kLookBehind);
  start -= start % kLookBehind;
  if (offset + static_cast<std::int64_t>(count) > start + static_cast<std::int64_t>(kReadCacheBytes))
    start = offset;
  // The stretch must show what is buffered, and where the file ends with it.
  if (!buffer_.empty() && buffer_end() > start) flush();
  cache_valid_ = false;
  // Only what the file gives is ever looked at, so the stretch is not cleared first (new char[]
  // leaves it as it is; not every C++ library has make_unique_for_overwrite yet).
  if (!cache_) cache_ = std::unique_ptr<char[]>(new char[kReadCacheBytes]);
  cache_size_ = read_through(start, cache_.get(), kReadCacheBytes);
  cache_offset_ = start;
  cache_reaches_end_ = cache_size_ < kReadCacheBytes;
  cache_valid_ = true;
}

void BufferedFile::write(std::int64_t offset, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  if (cache_valid_ && end > cache_offset_) forget_cache();
  if (!buffer_.empty() && (offset < buffer_offset_ || offset > buffer_end())) flush();
  if (buffer_.empty()) {
    buffer_offset_ = offset;
    buffer_.assign(bytes);
  } else {
    std::size_t at = static_cast<std::size_t>(offset - buffer_offset_);
    if (buffer_.size() < at + bytes.size()) buffer_.resize(at + bytes.size());
    buffer_.replace(at, bytes.size(), bytes);
  }
  if (buffer_.size() >= kWriteBufferBytes) flush();
}

std::int64_t BufferedFile::size() {
  flush();
  IoResult result = file_->size();
  if (result.error != 0) file_failure(name_, "cannot read its length", result.error);
  return result.count;
}

void BufferedFile::flush() {
  if (buffer_.empty()) return;
  std::string bytes = std::move(buffer_);
  buffer_.clear();
  write_through(buffer_offset_, bytes);
}

void BufferedFile::drop_buffered_writes() noexcept { buffer_.clear(); }

void BufferedFile::forget_cache() noexcept {
  cache_valid_ = false;
  cache_size_ = 0;
}

std::size_t BufferedFile::read_through(std::int64_t offset, char* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    IoResult result = file_->read_at(offset + static_cast<std::int64_t>(got), into + got, size - got);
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
    if (result.error != 0 || result.count <= 0)
      file_failure(name_, "cannot write", result.error != 0 ? result.error : ENOSPC);
    put += static_cast<std::size_t>(result.count);
  }
}

}  // namespace krsx
