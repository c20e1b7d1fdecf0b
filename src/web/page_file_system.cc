#include "web/page_file_system.h"

namespace krsx::web {
namespace {

// A file of the page's folder: the real file's reads and writes, and all room held.
class RoomyFile : public OpenedFile {
 public:
  explicit RoomyFile(std::unique_ptr<OpenedFile> file) : file_(std::move(file)) {}

  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return file_->read_at(offset, into, size);
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    return file_->write_at(offset, from, size);
  }
  IoResult size() override { return file_->size(); }
  int sync() override { return file_->sync(); }
  IoResult reserve(std::int64_t, std::int64_t length) override { return IoResult{length, 0}; }
  FileIdentity identity() const override { return file_->identity(); }

 private:
  std::unique_ptr<OpenedFile> file_;
};

std::unique_ptr<OpenedFile> roomy(std::unique_ptr<OpenedFile> file) {
  if (!file) return nullptr;
  return std::make_unique<RoomyFile>(std::move(file));
}

// A name of the folder itself: a name with a folder part could change with that folder's name.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::unique_ptr<OpenedFile> PageFileSystem::open_or_create(const std::string& name, int& error) {
  forget(name);
  return roomy(folder_.open_or_create(name, error));
}

std::unique_ptr<OpenedFile> PageFileSystem::open_for_reading(const std::string& name, int& error) {
  return roomy(folder_.open_for_reading(name, error));
}

std::unique_ptr<OpenedFile> PageFileSystem::create_new(const std::string& name, int& error) {
  forget(name);
  return roomy(folder_.create_new(name, error));
}

int PageFileSystem::remove(const std::string& name) {
  forget(name);
  return folder_.remove(name);
}

int PageFileSystem::rename(const std::string& from, const std::string& to) {
  forget(from);
  forget(to);
  return folder_.rename(from, to);
}

FileIdentity PageFileSystem::identify(const std::string& name, bool follow_link) const {
  if (follow_link || !plain_name(name)) return folder_.identify(name, follow_link);
  if (auto known = identities_.find(name); known != identities_.end()) return known->second;
  const FileIdentity identity = folder_.identify(name);
  // A failure to look is looked at again.
  if (identity.error == 0) identities_.emplace(name, identity);
  return identity;
}

bool PageFileSystem::exists(const std::string& name) const {
  if (!plain_name(name)) return folder_.exists(name);
  return identify(name).kind != FileIdentity::Kind::none;
}

void PageFileSystem::forget(const std::string& name) {
  // A name with a folder part may stand for any of the folder's names.
  if (!plain_name(name)) identities_.clear();
  identities_.erase(name);
}

}  // namespace krsx::web
