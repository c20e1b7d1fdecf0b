// PageFileSystem: the page's folder (page_files.h) as the programs see it. It is the module's
// file system in memory, where a write fails only when memory runs out, and that ends the page
// whatever was held. So every room asked for is held, and the programs' writes wait in their
// buffers as natively on a disk that holds room ahead, instead of going out one by one. All else
// is the real folder's (PosixFileSystem).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/posix_file_system.h"

namespace krsx::web {

class PageFileSystem : public FileSystem {
 public:
  explicit PageFileSystem(std::filesystem::path directory) : folder_(std::move(directory)) {}

  std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) override;
  int remove(const std::string& name) override { return folder_.remove(name); }
  bool exists(const std::string& name) const override { return folder_.exists(name); }
  std::vector<std::string> list() const override { return folder_.list(); }
  std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) override;
  std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) override;
  int rename(const std::string& from, const std::string& to) override {
    return folder_.rename(from, to);
  }
  int sync_folder_of(const std::string& name) override { return folder_.sync_folder_of(name); }
  int can_create_beside(const std::string& name) const override {
    return folder_.can_create_beside(name);
  }
  FileIdentity identify(const std::string& name, bool follow_link = false) const override {
    return folder_.identify(name, follow_link);
  }

 private:
  PosixFileSystem folder_;
};

}  // namespace krsx::web
