/*
 * Recognises a file by its content and runs the check that fits. The library test comes first,
 * then the search for a section marker; check_series then tells a header file from a series file.
 * read_report fills at most one of the two checks, and findings() returns that check's findings
 * or, with neither, the report's own.
 */
#include "tool/file_report.h"

#include "formats/series.h"
#include "tool/input_files.h"

namespace krsx::tool {

const Findings& FileReport::findings() const {
  if (series) return series->findings;
  if (library) return library->findings;
  return own;
}

const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::unreadable: return "unreadable";
    case FileKind::unknown: return "unknown";
    case FileKind::series: return "series";
    case FileKind::header: return "header";
    case FileKind::library: return "library";
  }
  return "unknown";
}

FileReport read_report(const std::string& path) {
  FileReport report;
  report.name = path;
  Result<std::string> bytes = read_input(path, InputKind::any);
  if (!bytes) {
    // size stays 0 here, and the reading fault becomes a problem at offset 0.
    report.kind = FileKind::unreadable;
    report.own.problem(offset_place(0), bytes.message());
    return report;
  }
  report.size = bytes->size();
  if (looks_like_library(*bytes)) {
    report.kind = FileKind::library;
    report.library = check_library(*bytes);
  } else if (series::find_section_marker(*bytes, 0) != std::string::npos) {
    report.series = check_series(*bytes);
    report.kind = report.series->header_file ? FileKind::header : FileKind::series;
  } else {
    // kind keeps its default, unknown.
    report.own.problem(offset_place(0),
                       bytes->empty() ? "the file is empty"
                                      : "neither a series data file nor a library file: "
                                        "it holds no section marker and no piece header line");
  }
  return report;
}

// Must test in the same order as read_report, or the two would disagree about a file.
FileKind kind_of(std::string_view bytes) {
  if (looks_like_library(bytes)) return FileKind::library;
  if (series::find_section_marker(bytes, 0) == std::string::npos) return FileKind::unknown;
  return check_series(bytes).header_file ? FileKind::header : FileKind::series;
}

}  // namespace krsx::tool
