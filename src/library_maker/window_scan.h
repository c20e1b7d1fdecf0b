// Searching the series file window by window. The file is read in windows of a fixed size; a
// pattern that lies across the border of two windows is found all the same, because the last
// bytes of a window that could begin a match are carried into the next. At most one window and
// that short carry are held at a time. Every byte passed over before the match (or before the end
// of the file) is handed to the sink exactly once and in order, so a copy writes each byte once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/files.h"

namespace krsx {

struct WindowScan {
  // The first offset at or after `from` where the pattern lies wholly in `buffer`, or npos.
  // Called once a window, so the search inside a window is the finder's own (memchr-like).
  using Finder = std::function<std::size_t(std::string_view buffer, std::size_t from)>;
  using Sink = std::function<void(std::string_view bytes)>;

  // A window size that reads whatever the file table's read stretch holds at a time. The first
  // match and the bytes handed on are the same whatever the windows.
  static constexpr int kWholeStretches = 0;

  FileTable& files;
  int file_number;
  int window_size;

  // Reads from `from` on and returns the 1-based position of the first match that begins at or
  // after first_candidate, or 0 when the file ends first. The bytes from `from` up to the match,
  // or to the end of the file, go to sink (when given).
  std::int64_t find(std::int64_t from, std::int64_t first_candidate, std::size_t pattern_bytes,
                    const Finder& first_match, const Sink& sink = {}) const;
  // The first occurrence of an exact text.
  std::int64_t find_text(std::int64_t from, std::string_view text) const;
  // The first section marker that begins at or after first_candidate.
  std::int64_t find_marker(std::int64_t from, std::int64_t first_candidate,
                           const Sink& sink = {}) const;
  // Hands the bytes from `from` up to, not including, `to` to sink, a window at a time.
  void copy_range(std::int64_t from, std::int64_t to, const Sink& sink) const;

 private:
  std::string_view read_window() const;
};

}  // namespace krsx
