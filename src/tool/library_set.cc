/*
 * Turns a folder into a LibrarySetState in which an absent, unreadable or damaged file becomes a
 * status or a finding instead of an error that stops the run. The header file is judged first,
 * then each number goes through read_one, which fetches the bytes and hands them to
 * library_file_state; that step works on bytes alone and touches no disk. The list is trimmed last
 * because the trimming reads the findings.
 */
#include "tool/library_set.h"

#include "formats/library.h"
#include "tool/input_files.h"
#include "tool/series_check.h"

namespace krsx::tool {

namespace {

// The length test is needed besides the search, which finds nothing wrong in an empty string:
// "011" passes, "01" fails on length, "01x" on its last character.
bool is_code(const std::string& code) {
  return code.size() == 3 && code.find_first_not_of("01") == std::string::npos;
}

// A library file of the folder, found whatever the case of its name and read with the limit of
// its kind; a file that is there but cannot be read is named with its cause.
LibraryFileState read_one(const FolderNames& folder, int number) {
  const std::optional<std::string> on_disk = folder.find(library::file_name(number));
  if (!on_disk) return library_file_state(number, nullptr);
  Result<std::string> bytes = read_input(folder.path_of(*on_disk), InputKind::library);
  // An unreadable file keeps the status missing and the size 0 that the null pointer gives; the
  // added problem tells it from an absent one, and read_library_set relies on that when it trims.
  if (!bytes) {
    LibraryFileState state = library_file_state(number, nullptr);
    state.findings.problem(offset_place(0), bytes.message());
    return state;
  }
  LibraryFileState state = library_file_state(number, &*bytes);
  if (auto note = folder.twins_note(library::file_name(number)))
    state.findings.note(offset_place(0), *note);
  return state;
}

}  // namespace

LibraryFileState library_file_state(int number, const std::string* bytes) {
  LibraryFileState state;
  state.number = number;
  state.name = library::file_name(number);
  state.codes.number = number;
  if (bytes == nullptr) return state;
  state.size = bytes->size();
  // The status stays missing and no finding is added, so an empty file at the end of the set is
  // trimmed like an absent one.
  if (bytes->empty()) return state;
  // Must come before the piece loop, since substr throws when its start lies past the end. A file
  // of 28000 bytes is reported at offset 28000 as 144 bytes short; one longer than needed still
  // counts as present.
  if (bytes->size() < static_cast<std::size_t>(library::kFileBytes)) {
    state.status = LibraryFileState::Status::short_file;
    state.findings.problem(
        offset_place(bytes->size()),
        "the file ends here, " + std::to_string(library::kFileBytes - bytes->size()) +
            " bytes short of the 28144 bytes of a library file: left out of the piece check");
    return state;
  }
  state.status = LibraryFileState::Status::present;
  for (int piece = 0; piece < library::kPieces; ++piece) {
    auto at = static_cast<std::size_t>(library::header_line_position(piece) - 1);
    std::string line = bytes->substr(at, library::kHeaderLineBytes);
    PieceCodes& codes = state.codes.pieces[static_cast<std::size_t>(piece)];
    // Set before the codes are checked: a piece with malformed codes gets a problem but stays
    // present, with the codes as read.
    codes.present = true;
    codes.entry = library::entry_code(line);
    codes.exit = library::exit_code(line);
    if (!is_code(codes.entry) || !is_code(codes.exit)) {
      state.findings.problem(offset_place(at), "the header line of piece " + std::to_string(piece) +
                                                   " begins with \"" +
                                                   printable(line.substr(0, 6)) +
                                                   "\", not with two codes of 0 and 1: a lane "
                                                   "marked with anything but 0 counts as closed");
    }
  }
  return state;
}

const char* status_name(LibraryFileState::Status status) {
  switch (status) {
    case LibraryFileState::Status::missing: return "missing";
    case LibraryFileState::Status::short_file: return "short";
    case LibraryFileState::Status::present: return "present";
  }
  return "missing";
}

LibrarySetState read_library_set(const std::string& directory, int count) {
  LibrarySetState state;
  state.directory = directory;
  FolderNames folder(directory);
  const std::optional<std::string> header_name = folder.find(std::string(library::kHeaderFileName));
  Result<std::string> header =
      header_name ? read_input(folder.path_of(*header_name), InputKind::header)
                  : Result<std::string>(Error{"missing: the course maker stops at its start"});
  if (!header) {
    state.header_findings.problem(offset_place(0), header.message());
  } else if (header->empty()) {
    state.header_findings.problem(offset_place(0), "empty: the course maker stops at its start");
  } else {
    state.header_size = header->size();
    if (auto note = folder.twins_note(std::string(library::kHeaderFileName)))
      state.header_findings.note(offset_place(0), *note);
    // Checked as krsxtool info checks it: a header file cut short or of another kind is copied
    // into every series the course maker makes.
    const SeriesCheck check = check_series(*header);
    for (const Finding& finding : check.findings.problems)
      state.header_findings.problem(finding.place, finding.what);
    // Asked only of a file whose series check is sound, so a damaged one is reported for its
    // damage and not also for its kind.
    if (check.findings.sound() && !check.header_file) {
      state.header_findings.problem(
          offset_place(0),
          "not a header file: it should hold the sections \"krsx.lgo\" and "
          "\"krsx.bgm\" alone");
    }
  }
  int last = count > 0 ? count : library::kMostLibraries;
  for (int number = 1; number <= last; ++number) state.files.push_back(read_one(folder, number));
  if (count == 0) {
    // Stops at the first file from the end that has bytes or a problem: with only numbers 1 and 3
    // on disk three entries stay, number 2 as missing, and an unreadable number 7 would keep
    // seven.
    while (!state.files.empty() && state.files.back().size == 0 &&
           state.files.back().findings.sound()) {
      state.files.pop_back();
    }
  }
  return state;
}

}  // namespace krsx::tool
