/*
 * Keeps files as shared records in a map by name, with folder names in a separate set. Opening a
 * file hands out an object that shares the record, so reads and writes through several open files
 * meet in the same bytes. Removing or clearing drops only the map's share, and the record lives on
 * until the last open file lets go of it. Failures are reported as errno values, either returned
 * or put in error beside a null pointer; error is left untouched on success.
 */
#include "testing/fakes/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

namespace krsx {
namespace {

class MemoryFile : public OpenedFile {
 public:
  // bytes_ points into the record that stored_ keeps alive, and its initialiser reads stored_, so
  // stored_ must stay declared before it.
  explicit MemoryFile(std::shared_ptr<MemoryFileSystem::Stored> stored)
      : stored_(std::move(stored)), bytes_(&stored_->bytes) {}

  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    if (offset < 0) return IoResult{0, EINVAL};
    std::size_t from = static_cast<std::size_t>(offset);
    // Reading at or past the end is no error but gives 0 bytes. It also keeps the subtraction
    // below from wrapping: with 10 bytes held, a read of 4 at offset 8 gives 2.
    if (from >= bytes_->size()) return IoResult{0, 0};
    std::size_t count = std::min(size, bytes_->size() - from);
    std::memcpy(into, bytes_->data() + from, count);
    return IoResult{static_cast<std::int64_t>(count), 0};
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    if (offset < 0) return IoResult{0, EINVAL};
    std::size_t at = static_cast<std::size_t>(offset);
    // The file only ever grows here: with 3 bytes held, writing 2 at offset 5 makes it 7 long,
    // with bytes 3 and 4 zero.
    if (bytes_->size() < at + size) bytes_->resize(at + size, '\0');
    if (size != 0) std::memcpy(bytes_->data() + at, from, size);
    ++stored_->changes;
    return IoResult{static_cast<std::int64_t>(size), 0};
  }
  IoResult size() override { return IoResult{static_cast<std::int64_t>(bytes_->size()), 0}; }
  // The count of writes stands for the times: every write changes the stamp.
  FileStamp stamp() override {
    const auto changes = static_cast<std::int64_t>(stored_->changes);
    return FileStamp{static_cast<std::int64_t>(bytes_->size()), changes, changes};
  }
  // Memory has room for whatever the programs write.
  IoResult reserve(std::int64_t, std::int64_t length) override { return IoResult{length, 0}; }

 private:
  std::shared_ptr<MemoryFileSystem::Stored> stored_;
  std::string* bytes_;
};

}  // namespace

std::unique_ptr<OpenedFile> MemoryFileSystem::open_or_create(const std::string& name, int& error) {
  if (folders_.count(name) != 0) {
    error = EISDIR;
    return nullptr;
  }
  // A reference into the map, so that for a new name the empty pointer just inserted is filled in
  // place.
  std::shared_ptr<Stored>& stored = files_[name];
  if (!stored) stored = std::make_shared<Stored>();
  return std::make_unique<MemoryFile>(stored);
}

int MemoryFileSystem::remove(const std::string& name) {
  if (folders_.count(name) != 0) return EISDIR;
  return files_.erase(name) != 0 ? 0 : ENOENT;
}

bool MemoryFileSystem::exists(const std::string& name) const {
  return files_.count(name) != 0 || folders_.count(name) != 0;
}

std::vector<std::string> MemoryFileSystem::list() const { return names(); }

std::unique_ptr<OpenedFile> MemoryFileSystem::open_for_reading(const std::string& name,
                                                               int& error) {
  if (folders_.count(name) != 0) {
    error = EISDIR;
    return nullptr;
  }
  auto found = files_.find(name);
  if (found == files_.end()) {
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryFile>(found->second);
}

std::unique_ptr<OpenedFile> MemoryFileSystem::create_new(const std::string& name, int& error) {
  if (exists(name)) {
    error = EEXIST;
    return nullptr;
  }
  // Checked before open_or_create, which does not look at the folder part itself.
  if (int missing = can_create_beside(name); missing != 0) {
    error = missing;
    return nullptr;
  }
  return open_or_create(name, error);
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto found = files_.find(from);
  if (found == files_.end()) return ENOENT;
  if (folders_.count(to) != 0) return EISDIR;
  files_[to] = found->second;
  files_.erase(from);
  return 0;
}

int MemoryFileSystem::can_create_beside(const std::string& name) const {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return 0;
  // Only the part before the last slash is looked up, as one whole name: "a/b/c" needs "a/b" in
  // the set, while "/c" and "./c" need nothing.
  const std::string folder = name.substr(0, slash);
  if (folders_.count(folder) != 0 || folder.empty() || folder == ".") return 0;
  return files_.count(folder) != 0 ? ENOTDIR : ENOENT;
}

FileIdentity MemoryFileSystem::identify(const std::string& name, bool) const {
  FileIdentity identity;
  if (folders_.count(name) != 0) {
    identity.kind = FileIdentity::Kind::directory;
    // Folders and files get different device numbers, so a name's hash that happens to equal a
    // record's address cannot make them look like one file.
    identity.device = 2;
    identity.inode = std::hash<std::string>{}(name);
    return identity;
  }
  auto found = files_.find(name);
  if (found == files_.end()) return identity;
  identity.kind = FileIdentity::Kind::regular;
  identity.device = 1;
  identity.inode = reinterpret_cast<std::uintptr_t>(found->second.get());  // the bytes are the file
  return identity;
}

void MemoryFileSystem::put(const std::string& name, std::string_view bytes) {
  // A fresh record instead of new bytes in the old one, so files already open keep what they had.
  files_[name] = std::make_shared<Stored>(Stored{std::string(bytes), 0});
}

void MemoryFileSystem::make_folder(const std::string& name) { folders_.insert(name); }

std::optional<std::string> MemoryFileSystem::contents(const std::string& name) const {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second->bytes;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all(folders_.begin(), folders_.end());
  for (const auto& [name, bytes] : files_) all.push_back(name);
  // Folders and files are each in order already, but joined they are not: folders a and c, then
  // file b.
  std::sort(all.begin(), all.end());
  return all;
}

void MemoryFileSystem::clear() {
  files_.clear();
  folders_.clear();
}

}  // namespace krsx
