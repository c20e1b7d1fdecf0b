#include "tool/library_set.h"

#include <filesystem>

#include "formats/library.h"
#include "tool/commands.h"

namespace krsx::tool {

namespace {

constexpr int kMostLibraries = 80;

bool is_code(const std::string& code) {
  return code.size() == 3 && code.find_first_not_of("01") == std::string::npos;
}

LibraryFileState read_one(const std::filesystem::path& directory, int number) {
  const std::string name = library::file_name(number);
  std::filesystem::path path = directory / name;
  std::error_code exists_error;
  if (!std::filesystem::exists(path, exists_error)) return library_file_state(number, nullptr);
  Result<std::string> bytes = read_whole_file(path.string());
  if (!bytes) {
    LibraryFileState state = library_file_state(number, nullptr);
    state.findings.problem(offset_place(0), "cannot be read: " + bytes.message());
    return state;
  }
  return library_file_state(number, &*bytes);
}

}  // namespace

LibraryFileState library_file_state(int number, const std::string* bytes) {
  LibraryFileState state;
  state.number = number;
  state.name = library::file_name(number);
  state.codes.number = number;
  if (bytes == nullptr) return state;
  state.size = bytes->size();
  if (bytes->empty()) return state;
  if (bytes->size() < static_cast<std::size_t>(library::kFileBytes)) {
    state.status = LibraryFileState::Status::short_file;
    state.findings.problem(offset_place(bytes->size()),
                           "the file ends here, " + std::to_string(library::kFileBytes - bytes->size()) +
                               " bytes short of the 28144 bytes of a library file: left out of the piece check");
    return state;
  }
  state.status = LibraryFileState::Status::present;
  for (int piece = 0; piece < library::kPieces; ++piece) {
    auto at = static_cast<std::size_t>(library::header_line_position(piece) - 1);
    std::string line = bytes->substr(at, library::kHeaderLineBytes);
    PieceCodes& codes = state.codes.pieces[static_cast<std::size_t>(piece)];
    codes.present = true;
    codes.entry = library::entry_code(line);
    codes.exit = library::exit_code(line);
    if (!is_code(codes.entry) || !is_code(codes.exit)) {
      state.findings.problem(offset_place(at), "the header line of piece " + std::to_string(piece) +
                                                   " begins with \"" + printable(line.substr(0, 6)) +
                                                   "\", not with two codes of 0 and 1: a lane marked with anything but 0 counts as closed");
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
  std::filesystem::path folder(directory);
  std::error_code size_error;
  auto header_path = folder / std::string(library::kHeaderFileName);
  auto header_size = std::filesystem::file_size(header_path, size_error);
  if (size_error || header_size == 0) {
    state.header_findings.problem(offset_place(0), size_error ? "missing: the course maker stops at its start"
                                                              : "empty: the course maker stops at its start");
  } else {
    state.header_size = static_cast<std::size_t>(header_size);
  }
  int last = count > 0 ? count : kMostLibraries;
  for (int number = 1; number <= last; ++number) state.files.push_back(read_one(folder, number));
  if (count == 0) {
    while (!state.files.empty() && state.files.back().size == 0 && state.files.back().findings.sound()) {
      state.files.pop_back();
    }
  }
  return state;
}

}  // namespace krsx::tool
