// krsxtool info: the sections of series files and the piece header lines of library files,
// with every problem found, as text or as JSON.
#include <cstdio>

#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/file_report.h"
#include "tool/json_writer.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool info [--json] FILE...\n"
    "Tells for each FILE, recognised by its content, what it holds and what is wrong with it.\n"
    "  series file: its sections in order (name, offset, data length field, actual data length,\n"
    "    and every field that disagrees with its data, the lgo and bgm sections' too),\n"
    "    whether each grid decodes to 510 rows of 27 bytes, section markers inside data, bytes\n"
    "    after a grid, and the piece boundary rows 50, 51, ..., 450, 451 of each map grid that\n"
    "    have no open lane (the library maker's map errors, with the number it shows:\n"
    "    row 250 is its MAP ERROR LINE 249);\n"
    "  header file (KRSXLIB.HED): its lgo and bgm sections, and a data length field that\n"
    "    disagrees with its data;\n"
    "  library file (KRSXLIB.Mnn): its size, the piece header lines of both libraries (codes,\n"
    "    section name, piece number, position), rows that do not end in CR LF, and whether the\n"
    "    codes in the map library's header lines are the lane codes of the rows they describe.\n"
    "  --json   one JSON object on standard output (see docs/krsxtool.md)\n"
    "The report goes to standard output, the problems to standard error, one a line:\n"
    "FILE: offset N: what is wrong (or FILE: course C, row R: ...).\n"
    "Exit status: 0 when every file is sound, 1 when problems were found, 2 for usage errors.\n";
// clang-format on

std::string pad(std::string text, std::size_t width, bool right = false) {
  // Longer text is kept whole, so a wide value pushes its row out of line but is not cut. The
  // width counts bytes.
  if (text.size() >= width) return text;
  std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

// Bytes after the grid are told only for a complete grid; one that breaks off shows how far it
// came, such as "312 of 510 rows".
std::string grid_summary(const GridInfo& grid) {
  std::string text =
      grid.complete ? "510 rows of 27 bytes" : std::to_string(grid.rows.size()) + " of 510 rows";
  if (grid.complete && grid.bytes_after > 0)
    text += ", " + std::to_string(grid.bytes_after) + " bytes after the grid";
  return text;
}

// Needs report.series to be set. Header files come through here too, as both kinds carry a
// SeriesCheck, and header_file picks the word.
void print_series(const FileReport& report, std::ostream& out) {
  const SeriesCheck& check = *report.series;
  out << report.name << ": " << (check.header_file ? "header file" : "series file") << ", "
      << report.size << " bytes, " << check.sections.size() << " sections\n";
  out << "  section    offset  length field  data length  grid\n";
  for (const SectionInfo& section : check.sections) {
    // The widths 9, 8, 14 and 13 match the heading above: "section" and "offset" with their spaces
    // fill 9 + 8 = 17 columns. Change heading and widths together. The name passes through
    // printable because it comes from the file's bytes. A section without a length field shows
    // "-".
    out << "  " << pad(printable(section.name), 9) << pad(std::to_string(section.offset), 8, true)
        << pad(section.length_field ? std::to_string(*section.length_field) : "-", 14, true)
        << pad(std::to_string(section.data_length), 13, true);
    if (section.grid) out << "  " << grid_summary(*section.grid);
    out << "\n";
  }
}

// Needs report.library to be set. Prints one table for each part; the row code columns appear only
// for a map library, in the heading and in the rows alike, so both tests of part.map must stay in
// step.
void print_library(const FileReport& report, std::ostream& out) {
  const LibraryCheck& check = *report.library;
  out << report.name << ": library file, " << report.size << " bytes"
      << (report.size == 28144 ? "" : " (a complete one is 28144)") << "\n";
  for (const LibraryPart& part : check.parts) {
    out << "  " << (part.map ? "map library" : "direction library") << " at offset " << part.offset
        << ", section header \"" << printable(part.section_header_name) << "\"\n";
    out << "    piece  entry  exit  section   no.  position  offset";
    if (part.map) out << "  first row  last row";
    out << "\n";
    for (const PieceLine& line : part.pieces) {
      out << "    " << pad(std::to_string(line.piece), 5, true);
      // A piece past the end of a cut file keeps its line, so the numbering has no gap, but its
      // header fields are not shown.
      if (!line.present) {
        out << "  (beyond the end of the file)\n";
        continue;
      }
      out << "  " << pad(printable(line.entry_code), 5) << "  " << pad(printable(line.exit_code), 4)
          << "  " << pad(printable(line.section_name), 8) << "  "
          << pad(printable(line.piece_field), 3) << "  " << pad(printable(line.position_field), 8)
          << "  " << pad(std::to_string(line.offset), 6, true);
      if (part.map) out << "  " << pad(line.first_row_code, 9) << "  " << line.last_row_code;
      out << "\n";
    }
  }
}

// The notes and the verdict, after the problems.
void print_notes(const FileReport& report, std::ostream& out) {
  // Runs after the problem lines have gone to standard error. Notes leave the verdict alone: a
  // file with notes and no problems is still "sound".
  const Findings& findings = report.findings();
  for (const Finding& note : findings.notes) {
    // The note is wrapped in a new Finding so that format_finding lays it out like a problem, with
    // "note: " before its text.
    out << format_finding(report.name, Finding{note.place, "note: " + note.what}) << "\n";
  }
  if (findings.more_notes > 0)
    out << report.name << ": and " << findings.more_notes << " more notes\n";
  if (findings.sound()) {
    out << report.name << ": sound\n";
  } else {
    // Counts the problems beyond the listing limit too: 130 problems are reported as 130 although
    // 100 are listed.
    std::size_t count = findings.problem_count();
    out << report.name << ": " << count << (count == 1 ? " problem\n" : " problems\n");
  }
}

// The place is written as text for each finding, and as a number under "offset" where offset_of
// can read one. A finding placed by course and row has no "offset" key, so a reader of the JSON
// must treat that key as optional.
void json_findings(JsonWriter& json, const std::string& key, const std::vector<Finding>& findings) {
  json.key(key).begin_array();
  for (const Finding& finding : findings) {
    json.begin_object().key("place").value(finding.place);
    if (std::optional<std::size_t> offset = offset_of(finding)) json.key("offset").value(*offset);
    json.key("message").value(finding.what).end_object();
  }
  json.end_array();
}

// Writes its keys into the object that json_report has open, and leaves that object open. Each
// begin needs its end on every path, and each key a value.
void json_series(JsonWriter& json, const SeriesCheck& check) {
  json.key("sections").begin_array();
  for (const SectionInfo& section : check.sections) {
    json.begin_object().key("name").value(section.name).key("offset").value(section.offset);
    // The key is written in both cases, with null for a missing field, so a section's object has
    // the same keys whatever it holds; "grid" below works the same way.
    json.key("length_field");
    if (section.length_field) {
      json.value(static_cast<std::int64_t>(*section.length_field));
    } else {
      json.null();
    }
    json.key("data_length").value(section.data_length).key("grid");
    if (section.grid) {
      const GridInfo& grid = *section.grid;
      json.begin_object()
          .key("rows")
          .value(grid.rows.size())
          .key("complete")
          .value(grid.complete)
          .key("end")
          .value(grid.end)
          .key("bytes_after")
          .value(grid.bytes_after)
          .end_object();
    } else {
      json.null();
    }
    json.end_object();
  }
  json.end_array();
  // The two lists that follow are written even when empty, so a script can read them without
  // testing for the key.
  json.key("markers_in_data").begin_array();
  for (const MarkerInData& marker : check.markers_in_data) {
    json.begin_object().key("offset").value(marker.offset).key("section").value(marker.section);
    json.key("row").value(marker.row).end_object();
  }
  json.end_array();
  json.key("map_errors").begin_array();
  for (const MapError& error : check.map_errors) {
    json.begin_object().key("course").value(error.course).key("row").value(error.row).end_object();
  }
  json.end_array();
}

// Like json_series, adds to the object that json_report has open.
void json_library(JsonWriter& json, const LibraryCheck& check) {
  json.key("libraries").begin_array();
  for (const LibraryPart& part : check.parts) {
    json.begin_object()
        .key("kind")
        .value(part.map ? "map" : "direction")
        .key("offset")
        .value(part.offset);
    json.key("section_header").value(part.section_header_name).key("pieces").begin_array();
    for (const PieceLine& line : part.pieces) {
      json.begin_object().key("piece").value(line.piece).key("offset").value(line.offset);
      json.key("present").value(line.present);
      // A piece that is not present gets just its number, offset and "present": false; the header
      // fields are left out, not set to null.
      if (line.present) {
        json.key("entry").value(line.entry_code).key("exit").value(line.exit_code);
        json.key("section").value(line.section_name).key("piece_field").value(line.piece_field);
        json.key("position_field").value(line.position_field);
        if (part.map) {
          json.key("first_row_code")
              .value(line.first_row_code)
              .key("last_row_code")
              .value(line.last_row_code);
        }
      }
      json.end_object();
    }
    json.end_array().end_object();
  }
  json.end_array();
}

// One object for each file. The keys of a series or library appear only when that check ran, so an
// unreadable or unknown file has just the common keys and its findings.
void json_report(JsonWriter& json, const FileReport& report) {
  json.begin_object().key("file").value(report.name).key("kind").value(kind_name(report.kind));
  json.key("size").value(report.size).key("sound").value(report.sound());
  if (report.series) json_series(json, *report.series);
  if (report.library) json_library(json, *report.library);
  json_findings(json, "problems", report.findings().problems);
  json_findings(json, "notes", report.findings().notes);
  json.end_object();
}

}  // namespace

// Takes the files one at a time, so one that cannot be read becomes a report with a problem and
// the rest are still handled.
int info_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("info", kUsage, out, err);
  // fail is called inside the condition for its effect: with no operands it reports the missing
  // FILE, and the branch relies on it returning false.
  if (!line.parse(args, {"--json"}, {}) || (line.operands().empty() && !line.fail("no FILE given")))
    return line.status();
  const bool json_output = line.flag("--json");
  const std::vector<std::string>& files = line.operands();

  bool sound = true;
  JsonWriter json;
  // The object and array opened here stay open through the loop, each file adding one element, and
  // are closed after it.
  if (json_output) json.begin_object().key("files").begin_array();
  for (const std::string& file : files) {
    FileReport report = read_report(file);
    // One unsound file makes the whole run end with kProblems; later sound files cannot turn it
    // back.
    sound = sound && report.sound();
    if (json_output) {
      json_report(json, report);
    } else {
      // At most one of the two is set. An unreadable or unknown file prints no table, just its
      // problem and the verdict.
      if (report.series) print_series(report, out);
      if (report.library) print_library(report, out);
    }
    // Problems go to err in JSON mode as well, which keeps standard output a single JSON object.
    for (const std::string& problem : problem_lines(report.name, report.findings()))
      err << problem << "\n";
    if (!json_output) print_notes(report, out);
  }
  if (json_output) {
    json.end_array().key("sound").value(sound).end_object();
    // Written in one go after the last file; until then JSON mode puts nothing on standard output.
    out << json.text();
  }
  return sound ? kSound : kProblems;
}

}  // namespace krsx::tool
