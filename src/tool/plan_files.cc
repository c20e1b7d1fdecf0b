#include "tool/plan_files.h"

#include <filesystem>

#include "formats/library.h"
#include "tool/commands.h"
#include "tool/file_report.h"

namespace krsx::tool {

const std::string* FolderFiles::file(const std::string& name) {
  auto [known, first] = files_.try_emplace(name);
  if (first) {
    const std::filesystem::path path = std::filesystem::path(directory_) / name;
    std::error_code missing;
    if (std::filesystem::exists(path, missing)) {
      if (Result<std::string> bytes = read_whole_file(path.string())) known->second = std::move(*bytes);
    }
  }
  return known->second ? &*known->second : nullptr;
}

const std::string* FolderFiles::header_file() { return file(std::string(library::kHeaderFileName)); }

const std::string* FolderFiles::library(int number) { return file(library::file_name(number)); }

series_build::LibraryFiles FolderFiles::libraries() {
  return [this](int number) { return library(number); };
}

std::string in_folder(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return (std::filesystem::path(directory) / name).string();
}

std::string FolderFiles::shown_name(const std::string& name) const { return in_folder(directory_, name); }

namespace {

// A byte that no text holds: a control byte other than tab, line feed, carriage return and form
// feed.
bool is_binary_byte(unsigned char byte) {
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') || byte == 0x7F;
}

}  // namespace

std::optional<std::string> not_a_plan(const std::string& text, const std::string& shown) {
  if (looks_like_plan(text)) return std::nullopt;
  switch (kind_of(text)) {
    case FileKind::series:
      return "not a course plan but a series data file: krsxtool plan " + shown +
             " gives its plan, krsxtool info " + shown + " what it holds";
    case FileKind::header:
      return "not a course plan but the header file of a library file set: krsxtool info " + shown +
             " tells what it holds";
    case FileKind::library:
      return "not a course plan but a library file: krsxtool info " + shown + " and krsxtool render " + shown +
             " -o OUT.png show its pieces";
    default:
      break;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_binary_byte(static_cast<unsigned char>(text[at]))) {
      return "not a course plan: it is not text (byte " + std::to_string(static_cast<unsigned char>(text[at])) +
             " at offset " + std::to_string(at) + ")";
    }
  }
  return std::nullopt;
}

PlanBuild build_from_plan(const std::string& plan_path, const std::string& directory) {
  PlanBuild result;
  Result<std::string> text = read_whole_file(plan_path);
  FolderFiles files(directory);
  std::optional<std::string> other_kind;
  if (!text) {
    result.faults.push_back({{}, {}, "cannot be read: " + text.message()});
  } else if ((other_kind = not_a_plan(*text, plan_path))) {
    result.faults.push_back({{}, {}, *other_kind});
  } else {
    result.reading = plan::read(*text);
    result.faults = series_build::faults_of(*result.reading);
    if (result.faults.empty()) {
      series_build::Built built = series_build::build(result.reading->series, files.header_file(), files.libraries());
      result.faults = std::move(built.faults);
      result.bytes = std::move(built.bytes);
    }
  }
  for (series_build::Fault& fault : result.faults) {
    fault.file = fault.file.empty() ? plan_path : files.shown_name(fault.file);
    result.fault_lines.push_back(fault.file + ": " + (fault.place.empty() ? "" : fault.place + ": ") + fault.message);
  }
  return result;
}

bool looks_like_plan(const std::string& text) {
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos) return false;
    if (text[start] != '#') return text.compare(start, 6, "course") == 0;
    at = text.find('\n', start);
  }
  return false;
}

}  // namespace krsx::tool
