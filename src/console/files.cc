#include "console/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "base/names.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"

namespace krsx {
namespace {

// A file that could be opened for reading only (read-only media, no write permission): the
// dialogues only read such files, and a write to one fails with the cause of the first open.
class ReadOnlyFile : public OpenedFile {
 public:
  ReadOnlyFile(std::unique_ptr<OpenedFile> file, int error)
      : file_(std::move(file)), error_(error) {}
  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return file_->read_at(offset, into, size);
  }
  IoResult write_at(std::int64_t, const char*, std::size_t) override { return IoResult{0, error_}; }
  IoResult size() override { return file_->size(); }
  FileStamp stamp() override { return file_->stamp(); }

 private:
  std::unique_ptr<OpenedFile> file_;
  int error_;
};

bool only_reading_allowed(int error) { return error == EACCES || error == EROFS || error == EPERM; }

[[noreturn]] void before_the_file(const std::string& name, std::int64_t position) {
  fail(name + ": position " + std::to_string(position) + " is before the file");
}

}  // namespace

FileTable::FileTable(std::filesystem::path directory)
    : owned_system_(std::make_unique<PosixFileSystem>(std::move(directory))),
      system_(*owned_system_) {}

FileTable::FileTable(FileSystem& system) : system_(system) {}

FileTable::~FileTable() = default;

const FileTable::NamesByCase& FileTable::names() const {
  if (!names_) {
    names_.emplace();
    for (std::string& name : system_.list())
      (*names_)[lower_case_name(name)].insert(std::move(name));
  }
  return *names_;
}

void FileTable::note_created(const std::string& name) {
  if (names_) (*names_)[lower_case_name(name)].insert(name);
}

void FileTable::note_removed(const std::string& name) {
  if (!names_) return;
  auto same = names_->find(lower_case_name(name));
  if (same == names_->end()) return;
  same->second.erase(name);
  if (same->second.empty()) names_->erase(same);
}

// The exact name when something has it, else the first of the names that differ only in case.
// A name the listing lacks is looked up itself as well: a folder that cannot be read lists none.
std::optional<std::string> FileTable::find(std::string_view name) const {
  std::string exact(name);
  auto same = names().find(lower_case_name(name));
  if (same != names_->end() && same->second.count(exact) != 0) return exact;
  if (system_.exists(exact)) return exact;
  if (same == names_->end()) return std::nullopt;
  return *same->second.begin();
}

bool FileTable::exists(std::string_view name) const { return find(name).has_value(); }

void FileTable::open(std::string_view name, int number) {
  throw_if_signalled();
  close(number);
  flush_writes_that_may_fail();
  std::string on_disk = find(name).value_or(std::string(name));
  int error = 0;
  std::unique_ptr<OpenedFile> file = system_.open_or_create(on_disk, error);
  if (!file && only_reading_allowed(error) && system_.exists(on_disk)) {
    int read_error = 0;
    if (auto readable = system_.open_for_reading(on_disk, read_error)) {
      file = std::make_unique<ReadOnlyFile>(std::move(readable), error);
    }
  }
  if (!file) file_failure(on_disk, "cannot open", error);
  note_created(on_disk);
  OpenFile& opened = open_[number] =
      OpenFile{std::make_unique<BufferedFile>(std::move(file), on_disk), 1};
  if (reserving_) opened.file->reserve_ahead();
  if (number >= 0 && number < kQuickNumbers) quick_[static_cast<std::size_t>(number)] = &opened;
}

bool FileTable::is_open(int number) const { return open_.count(number) != 0; }

FileTable::OpenFile& FileTable::get(int number, std::string_view operation) {
  throw_if_signalled();
  if (number >= 0 && number < kQuickNumbers && quick_[static_cast<std::size_t>(number)])
    return *quick_[static_cast<std::size_t>(number)];
  auto found = open_.find(number);
  if (found == open_.end())
    fail("file number " + std::to_string(number) + " is not open (" + std::string(operation) + ")");
  return found->second;
}

std::int64_t FileTable::length(int number) {
  OpenFile& file = get(number, "length");
  flush_writes_that_may_fail();
  return file.file->size();
}

void FileTable::seek(int number, std::int64_t position) {
  OpenFile& file = get(number, "seek");
  if (position < 1) before_the_file(file.file->name(), position);
  file.position = position;
}

std::string FileTable::read(int number, std::int64_t count) {
  return std::string(read_view(number, count));
}

std::string_view FileTable::read_view(int number, std::int64_t count) {
  OpenFile& file = get(number, "read");
  std::string_view bytes = file.file->read(
      file.position - 1, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  file.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
}

std::string_view FileTable::read_stretch(int number) {
  OpenFile& file = get(number, "read");
  std::string_view bytes = file.file->read_stretch(file.position - 1);
  file.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
}

void FileTable::write(int number, std::int64_t position, std::string_view bytes) {
  OpenFile& file = get(number, "write");
  if (position < 1) before_the_file(file.file->name(), position);
  file.file->write(position - 1, bytes);
  writes_buffered_ = true;
  writes_may_fail_ = writes_may_fail_ || file.file->holds_writes_that_may_fail();
  file.position = position + static_cast<std::int64_t>(bytes.size());
}

std::int64_t FileTable::position(int number) const {
  auto found = open_.find(number);
  return found == open_.end() ? 1 : found->second.position;
}

void FileTable::remove(std::string_view name) {
  throw_if_signalled();
  flush_writes_that_may_fail();
  auto on_disk = find(name);
  if (!on_disk) file_failure(name, "cannot delete", ENOENT);
  if (int error = system_.remove(*on_disk); error != 0)
    file_failure(*on_disk, "cannot delete", error);
  note_removed(*on_disk);
}

void FileTable::close(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  // Writes in held room cannot fail: the others go out first, in the order of the numbers.
  flush_writes_that_may_fail();
  found->second.file->flush();
  if (number >= 0 && number < kQuickNumbers) quick_[static_cast<std::size_t>(number)] = nullptr;
  open_.erase(found);
}

void FileTable::close_all() {
  flush();
  open_.clear();
  quick_.fill(nullptr);
}

void FileTable::flush() {
  // The console flushes before every change the display is told of, which is far more often
  // than anything is written.
  if (!writes_buffered_) return;
  for (auto& [number, file] : open_) file.file->flush();
  writes_buffered_ = false;
  writes_may_fail_ = false;
}

void FileTable::flush_writes_that_may_fail() {
  if (!writes_may_fail_) return;
  for (auto& [number, file] : open_) file.file->flush_early();
  writes_may_fail_ = false;
}

void FileTable::settle() {
  flush();
  names_.reset();
  for (auto& [number, file] : open_) file.file->check_cache_after_wait();
}

void FileTable::read_whole(int number) { get(number, "read").file->read_whole(); }

void FileTable::set_unfinished(std::string_view name) {
  flush_writes_that_may_fail();
  unfinished_ = find(name).value_or(std::string(name));
}

void FileTable::clear_unfinished() {
  flush_writes_that_may_fail();
  unfinished_.reset();
}

void FileTable::abandon_unfinished() noexcept {
  for (auto& [number, file] : open_) {
    if (unfinished_ && file.file->name() == *unfinished_) file.file->drop_buffered_writes();
  }
  quick_.fill(nullptr);
  open_.clear();  // the other files' writes go out as they close, as far as they can
  if (unfinished_) {
    system_.remove(*unfinished_);
    names_.reset();
    unfinished_.reset();
  }
}

}  // namespace krsx
