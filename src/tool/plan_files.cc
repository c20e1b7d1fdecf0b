/*
 * Supplies the library file set to the plan commands and turns a plan file into series bytes or a
 * list of faults. FolderFiles answers from a folder on disk or from a map of files held in memory,
 * finding names the same way for its callers; disk reads are remembered, and the reasons and twin
 * notes it reports later depend on which files were asked for before. build_from_plan rules out
 * other file kinds, reads the plan, checks the folder and only then builds, and puts file names on
 * the faults last.
 */
#include "tool/plan_files.h"

#include "base/names.h"
#include "formats/library.h"
#include "tool/commands.h"
#include "tool/file_report.h"

namespace krsx::tool {

// Leaves names_ unset, which is how the other methods know to look in held_ instead of on disk.
FolderFiles::FolderFiles(const std::map<std::string, std::string>& files) : held_(files) {}

const std::optional<std::string>& FolderFiles::trouble() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::optional<std::string> kNone;
  return names_ ? names_->trouble() : kNone;
}

std::optional<std::string> FolderFiles::found(const std::string& name) const {
  if (names_) return names_->find(name);
  // The exact spelling wins; only then is case ignored, the first match in map order being taken.
  // The result is the held spelling, which file() needs for its lookup.
  if (held_.contains(name)) return name;
  for (const auto& [held, bytes] : held_) {
    if (same_name_ignoring_case(held, name)) return held;
  }
  return std::nullopt;
}

// Gives null both for an absent file and for one that cannot be read; cause() tells them apart.
// The pointer leads into stored bytes, so it must not be used after this object is gone.
const std::string* FolderFiles::file(const std::string& name, InputKind kind) {
  if (!names_) {
    const std::optional<std::string> held = found(name);
    return held ? &held_.at(*held) : nullptr;
  }
  // The entry is made even when the file turns out to be absent, so a failed search is not
  // repeated. The kind matters only on the first request for a name.
  auto [known, first] = files_.try_emplace(name);
  if (first) {
    if (std::optional<std::string> on_disk = names_->find(name)) {
      Result<std::string> bytes = read_input(names_->path_of(*on_disk), kind);
      if (bytes) {
        known->second.bytes = std::move(*bytes);
      } else {
        known->second.cause = bytes.message();
      }
    }
  }
  return known->second.bytes ? &*known->second.bytes : nullptr;
}

const std::string* FolderFiles::header_file() {
  return file(std::string(library::kHeaderFileName), InputKind::header);
}

const std::string* FolderFiles::library(int number) {
  return file(library::file_name(number), InputKind::library);
}

// Empty for a name not yet asked for, not found or read without trouble, so it is of use only
// after file() has tried the name.
std::optional<std::string> FolderFiles::cause(const std::string& name) const {
  auto known = files_.find(name);
  return known == files_.end() ? std::nullopt : known->second.cause;
}

std::vector<std::string> FolderFiles::twin_notes() const {
  std::vector<std::string> notes;
  if (!names_) return notes;
  for (const auto& [name, read] : files_) {
    if (std::optional<std::string> note = names_->twins_note(name)) notes.push_back(*note);
  }
  return notes;
}

std::vector<std::string> FolderFiles::set_paths() const {
  std::vector<std::string> paths;
  // Number 0 stands for the header file, which puts it first. Names are only looked up, not read.
  for (int number = 0; number <= library::kMostLibraries; ++number) {
    const std::string name =
        number == 0 ? std::string(library::kHeaderFileName) : library::file_name(number);
    if (std::optional<std::string> held = found(name)) paths.push_back(shown_name(*held));
  }
  return paths;
}

series_build::LibraryFiles FolderFiles::libraries() {
  // Captures this, so the function must not be called after the FolderFiles is gone.
  return [this](int number) { return library(number); };
}

namespace {

// A byte that no text holds: a control byte other than tab, line feed, carriage return and form
// feed.
bool is_binary_byte(unsigned char byte) {
  // Bytes from 0x80 up pass, so UTF-8 text is not refused.
  return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ||
         byte == 0x7F;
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
      return "not a course plan but a library file: krsxtool info " + shown +
             " and krsxtool render " + shown + " -o OUT.png show its pieces";
    default: break;
  }
  // Text without such a byte passes even if it has no course line, leaving its faults to
  // plan::read. For the bytes 'a', 'b', 0 the message names byte 0 at offset 2.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_binary_byte(static_cast<unsigned char>(text[at]))) {
      return "not a course plan: it is not text (byte " +
             std::to_string(static_cast<unsigned char>(text[at])) + " at offset " +
             std::to_string(at) + ")";
    }
  }
  return std::nullopt;
}

namespace {

// A library file that is there but cannot be read is named with its cause, not as missing.
void give_causes(std::vector<series_build::Fault>& faults, const FolderFiles& files) {
  constexpr std::string_view kMissing = "missing";
  for (series_build::Fault& fault : faults) {
    if (fault.file.empty() || !fault.message.starts_with(kMissing)) continue;
    if (std::optional<std::string> cause = files.cause(fault.file)) {
      // Replaces just the leading word: "missing: x" becomes the cause followed by ": x". The
      // files are looked up by the name they were asked for, so this has to run before
      // build_from_plan swaps in the shown names.
      fault.message = *cause + fault.message.substr(kMissing.size());
    }
  }
}

}  // namespace

PlanBuild build_from_plan(const std::string& plan_path, const std::string& directory) {
  PlanBuild result;
  Result<std::string> text = read_input(plan_path, InputKind::plan);
  FolderFiles files(directory);
  std::optional<std::string> other_kind;
  if (!text) {
    result.faults.push_back({{}, {}, text.message()});
  } else if ((other_kind = not_a_plan(*text, plan_path))) {
    result.faults.push_back({{}, {}, *other_kind});
  } else {
    result.reading = plan::read(*text);
    result.faults = series_build::faults_of(*result.reading);
    // The folder is looked at only once the plan itself has no faults. The early return also keeps
    // the directory from going through shown_name below, which is meant for files of the set.
    if (result.faults.empty() && files.trouble()) {
      // One line for the folder, not one for each file that it cannot give.
      result.faults.push_back({directory, {}, *files.trouble()});
      result.fault_lines.push_back(directory + ": " + *files.trouble());
      return result;
    }
    if (result.faults.empty()) {
      series_build::Built built =
          series_build::build(result.reading->series, files.header_file(), files.libraries());
      result.faults = std::move(built.faults);
      result.bytes = std::move(built.bytes);
      give_causes(result.faults, files);
    }
  }
  result.notes = files.twin_notes();
  for (series_build::Fault& fault : result.faults) {
    // A fault without a file is one in the plan itself.
    fault.file = fault.file.empty() ? plan_path : files.shown_name(fault.file);
    result.fault_lines.push_back(series_build::fault_line(fault));
  }
  if (result.reading && result.reading->more_faults > 0) {
    result.fault_lines.push_back(plan_path + ": and " +
                                 std::to_string(result.reading->more_faults) + " more faults");
  }
  return result;
}

bool looks_like_plan(const std::string& text) {
  // Steps over the three bytes of a UTF-8 byte order mark, which would otherwise hide the first
  // word.
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos) return false;
    if (text[start] != '#') return text.compare(start, 6, "course") == 0;
    // A comment without a line end sets at to npos, which ends the loop with false. Otherwise the
    // line feed is skipped as blank on the next pass, so "# x", a new line and "course 1" gives
    // true.
    at = text.find('\n', start);
  }
  return false;
}

}  // namespace krsx::tool
