// One file read by info or render: its content recognised as a series file, a header file or a
// library file, and the check of that kind. Files that cannot be read or are of no known kind
// carry a problem of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tool/findings.h"
#include "tool/library_check.h"
#include "tool/series_check.h"

namespace krsx::tool {

enum class FileKind { unreadable, unknown, series, header, library };

struct FileReport {
  std::string name;
  FileKind kind = FileKind::unknown;
  std::size_t size = 0;
  std::optional<SeriesCheck> series;
  std::optional<LibraryCheck> library;
  Findings own;  // for unreadable and unknown files

  const Findings& findings() const;
  bool sound() const { return findings().sound(); }
};

const char* kind_name(FileKind kind);  // "series", "header", "library", ...

FileReport read_report(const std::string& path);

// The kind of a file's bytes, by content alone (unknown for none of the three kinds).
FileKind kind_of(std::string_view bytes);

}  // namespace krsx::tool
