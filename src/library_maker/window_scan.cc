#include "library_maker/window_scan.h"

#include <algorithm>

#include "formats/series.h"

namespace krsx {

std::int64_t WindowScan::find(std::int64_t from, std::int64_t first_candidate,
                              std::size_t pattern_bytes, const Finder& first_match,
                              const Sink& sink) const {
  files.seek(file_number, from);
  std::string buffer;
  std::int64_t buffer_start = from;  // file position of buffer[0]
  for (;;) {
    std::string_view window = read_window();
    buffer += window;
    std::int64_t skip = std::max<std::int64_t>(0, first_candidate - buffer_start);
    std::size_t first = static_cast<std::size_t>(skip);
    std::size_t at = first <= buffer.size() ? first_match(buffer, first) : std::string_view::npos;
    if (at != std::string_view::npos) {
      if (sink && at > 0) sink(std::string_view(buffer).substr(0, at));
      return buffer_start + static_cast<std::int64_t>(at);
    }
    if (window.empty()) {
      if (sink && !buffer.empty()) sink(buffer);
      return 0;
    }
    // Only the bytes that could still begin a match stay for the next window.
    std::size_t keep = std::min(buffer.size(), pattern_bytes - 1);
    std::size_t drop = buffer.size() - keep;
    if (sink && drop > 0) sink(std::string_view(buffer).substr(0, drop));
    buffer.erase(0, drop);
    buffer_start += static_cast<std::int64_t>(drop);
  }
}

std::string_view WindowScan::read_window() const {
  if (window_size == kWholeStretches) return files.read_stretch(file_number);
  return files.read_view(file_number, window_size);
}

std::int64_t WindowScan::find_text(std::int64_t from, std::string_view text) const {
  return find(from, from, text.size(), [text](std::string_view buffer, std::size_t at) {
    return buffer.find(text, at);
  });
}

std::int64_t WindowScan::find_marker(std::int64_t from, std::int64_t first_candidate,
                                     const Sink& sink) const {
  return find(from, first_candidate, series::kMarkerBytes,
              [](std::string_view buffer, std::size_t at) {
                return series::find_section_marker(buffer, at);
              },
              sink);
}

void WindowScan::copy_range(std::int64_t from, std::int64_t to, const Sink& sink) const {
  files.seek(file_number, from);
  for (std::int64_t at = from; at < to;) {
    std::string window(read_window().substr(0, static_cast<std::size_t>(to - at)));
    if (window.empty()) return;
    sink(window);
    at += static_cast<std::int64_t>(window.size());
  }
}

}  // namespace krsx
