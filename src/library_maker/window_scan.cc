#include "library_maker/window_scan.h"

#include <algorithm>

#include "formats/series.h"

namespace krsx {

// Each window is searched where it lies; only the few bytes at its end that could begin a match
// are kept, and joined with the start of the next window to look for a match across the border.
std::int64_t WindowScan::find(std::int64_t from, std::int64_t first_candidate,
                              std::size_t pattern_bytes, const Finder& first_match,
                              const Sink& sink) const {
  files.seek(file_number, from);
  std::string carry;  // the end of the last window, not handed on yet
  std::int64_t carry_start = from;
  auto offset_from = [first_candidate](std::int64_t start) {
    return static_cast<std::size_t>(std::max<std::int64_t>(0, first_candidate - start));
  };
  for (;;) {
    std::string_view window = read_window();
    const std::int64_t window_start = carry_start + static_cast<std::int64_t>(carry.size());
    if (!carry.empty()) {
      std::string joined = carry;
      joined += window.substr(0, pattern_bytes - 1);
      // A window this short is wholly in the joined bytes, and a match may still reach past it.
      const bool short_window = window.size() <= pattern_bytes - 1;
      std::size_t first = offset_from(carry_start);
      std::size_t at = first <= joined.size() ? first_match(joined, first) : std::string_view::npos;
      if (at != std::string_view::npos && (at < carry.size() || short_window)) {
        if (sink && at > 0) sink(std::string_view(joined).substr(0, at));
        return carry_start + static_cast<std::int64_t>(at);
      }
      if (short_window) {
        if (window.empty()) {
          if (sink) sink(joined);
          return 0;
        }
        std::size_t keep = std::min(joined.size(), pattern_bytes - 1);
        if (sink && joined.size() > keep)
          sink(std::string_view(joined).substr(0, joined.size() - keep));
        carry_start += static_cast<std::int64_t>(joined.size() - keep);
        carry = joined.substr(joined.size() - keep);
        continue;
      }
      if (sink) sink(carry);
      carry.clear();
    }
    std::size_t first = offset_from(window_start);
    std::size_t at = first <= window.size() ? first_match(window, first) : std::string_view::npos;
    if (at != std::string_view::npos) {
      if (sink && at > 0) sink(window.substr(0, at));
      return window_start + static_cast<std::int64_t>(at);
    }
    if (window.empty()) return 0;
    // Only the bytes that could still begin a match stay for the next window.
    std::size_t keep = std::min(window.size(), pattern_bytes - 1);
    if (sink && window.size() > keep) sink(window.substr(0, window.size() - keep));
    carry.assign(window.substr(window.size() - keep));
    carry_start = window_start + static_cast<std::int64_t>(window.size() - keep);
  }
}

std::string_view WindowScan::read_window() const {
  if (window_size == kWholeStretches) return files.read_stretch(file_number);
  return files.read_view(file_number, window_size);
}

std::int64_t WindowScan::find_text(std::int64_t from, std::string_view text) const {
  return find(from, from, text.size(),
              [text](std::string_view buffer, std::size_t at) { return buffer.find(text, at); });
}

std::int64_t WindowScan::find_marker(std::int64_t from, std::int64_t first_candidate,
                                     const Sink& sink) const {
  return find(
      from, first_candidate, series::kMarkerBytes,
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
