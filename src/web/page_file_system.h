// PageFileSystem: the page's folder (page_files.h) as the programs see it. It is the module's
// file system in memory, where a write fails only when memory runs out, and that ends the page
// whatever was held. So every room asked for is held, and the programs' writes wait in their
// buffers as natively on a disk that holds room ahead, instead of going out one by one.
//
// Nothing but the run changes the folder while it runs (the page refuses every change of its
// files then), and each of the run's changes goes through this file system: so what a name is
// (identify, exists) is looked at once and known until this file system creates, renames or removes
// that name, instead of an lstat through the module's file system at every look. All else is the
// real folder's (PosixFileSystem).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/posix_file_system.h"

namespace krsx::web {

class PageFileSystem : public FileSystem {
 public:
  explicit PageFileSystem(std::filesystem::path directory) : folder_(std::move(directory)) {}

  std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) override;
  int remove(const std::string& name) override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list() const override { return folder_.list(); }
  std::vector<ListedName> list_with_kinds() const override { return folder_.list_with_kinds(); }
  std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) override;
  std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) override;
  int rename(const std::string& from, const std::string& to) override;
  int sync_folder_of(const std::string& name) override { return folder_.sync_folder_of(name); }
  int can_create_beside(const std::string& name) const override {
    return folder_.can_create_beside(name);
  }
  FileIdentity identify(const std::string& name, bool follow_link = false) const override;

 private:
  // The name changed here: what it is is looked at again.
  void forget(const std::string& name);

  PosixFileSystem folder_;
  // What each name of the folder itself (no folder part) was found to be, the name's own
  // (a link not followed).
  mutable std::map<std::string, FileIdentity> identities_;
};

}  // namespace krsx::web
