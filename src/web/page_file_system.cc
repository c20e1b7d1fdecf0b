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

 private:
  std::unique_ptr<OpenedFile> file_;
};

std::unique_ptr<OpenedFile> roomy(std::unique_ptr<OpenedFile> file) {
  if (!file) return nullptr;
  return std::make_unique<RoomyFile>(std::move(file));
}

}  // namespace

std::unique_ptr<OpenedFile> PageFileSystem::open_or_create(const std::string& name, int& error) {
  return roomy(folder_.open_or_create(name, error));
}

std::unique_ptr<OpenedFile> PageFileSystem::open_for_reading(const std::string& name, int& error) {
  return roomy(folder_.open_for_reading(name, error));
}

std::unique_ptr<OpenedFile> PageFileSystem::create_new(const std::string& name, int& error) {
  return roomy(folder_.create_new(name, error));
}

}  // namespace krsx::web
