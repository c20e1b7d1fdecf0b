#include "tool/plan_files.h"

#include <filesystem>

#include "formats/library.h"
#include "tool/commands.h"

namespace krsx::tool {

FolderFiles::FolderFiles(const std::map<std::string, std::string>& files) : on_disk_(false) {
  for (const auto& [name, bytes] : files) files_.emplace(name, bytes);
}

const std::string* FolderFiles::file(const std::string& name) {
  auto [known, first] = files_.try_emplace(name);
  if (first && on_disk_) {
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

std::string FolderFiles::shown_name(const std::string& name) const {
  if (directory_.empty() || directory_ == ".") return name;
  return (std::filesystem::path(directory_) / name).string();
}

PlanBuild build_from_plan(const std::string& plan_path, const std::string& directory) {
  PlanBuild result;
  Result<std::string> text = read_whole_file(plan_path);
  FolderFiles files(directory);
  if (!text) {
    result.faults.push_back({{}, {}, "cannot be read: " + text.message()});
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
    result.fault_lines.push_back(series_build::fault_line(fault));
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
