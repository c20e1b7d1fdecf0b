#include "testing/fakes/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace krsx {
namespace {

class MemoryFile : public OpenedFile {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    if (offset < 0) return IoResult{0, EINVAL};
    std::size_t from = static_cast<std::size_t>(offset);
    if (from >= bytes_->size()) return IoResult{0, 0};
    std::size_t count = std::min(size, bytes_->size() - from);
    std::memcpy(into, bytes_->data() + from, count);
    return IoResult{static_cast<std::int64_t>(count), 0};
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    if (offset < 0) return IoResult{0, EINVAL};
    std::size_t at = static_cast<std::size_t>(offset);
    if (bytes_->size() < at + size) bytes_->resize(at + size, '\0');
    if (size != 0) std::memcpy(bytes_->data() + at, from, size);
    return IoResult{static_cast<std::int64_t>(size), 0};
  }
  IoResult size() override { return IoResult{static_cast<std::int64_t>(bytes_->size()), 0}; }

 private:
  std::shared_ptr<std::string> bytes_;
};

}  // namespace

std::unique_ptr<OpenedFile> MemoryFileSystem::open_or_create(const std::string& name, int& error) {
  if (folders_.count(name) != 0) {
    error = EISDIR;
    return nullptr;
  }
  std::shared_ptr<std::string>& bytes = files_[name];
  if (!bytes) bytes = std::make_shared<std::string>();
  return std::make_unique<MemoryFile>(bytes);
}

int MemoryFileSystem::remove(const std::string& name) {
  if (folders_.count(name) != 0) return EISDIR;
  return files_.erase(name) != 0 ? 0 : ENOENT;
}

bool MemoryFileSystem::exists(const std::string& name) const {
  return files_.count(name) != 0 || folders_.count(name) != 0;
}

std::vector<std::string> MemoryFileSystem::list() const { return names(); }

void MemoryFileSystem::put(const std::string& name, std::string_view bytes) {
  files_[name] = std::make_shared<std::string>(bytes);
}

void MemoryFileSystem::make_folder(const std::string& name) { folders_.insert(name); }

std::optional<std::string> MemoryFileSystem::contents(const std::string& name) const {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return *found->second;
}

std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> all(folders_.begin(), folders_.end());
  for (const auto& [name, bytes] : files_) all.push_back(name);
  std::sort(all.begin(), all.end());
  return all;
}

void MemoryFileSystem::clear() {
  files_.clear();
  folders_.clear();
}

}  // namespace krsx
