// PosixFileSystem: a real folder, through open, pread, pwrite, fstat, fsync, rename and unlink.
// Files are opened with O_CLOEXEC and closed when their OpenedFile goes.
#pragma once

#include <filesystem>

#include "console/file_system.h"

namespace krsx {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::filesystem::path directory) : directory_(std::move(directory)) {}

  std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) override;
  int remove(const std::string& name) override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list() const override;
  std::vector<ListedName> list_with_kinds() const override;
  std::optional<std::int64_t> change_stamp() const override;
  std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) override;
  std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) override;
  int rename(const std::string& from, const std::string& to) override;
  int sync_folder_of(const std::string& name) override;
  int can_create_beside(const std::string& name) const override;
  FileIdentity identify(const std::string& name, bool follow_link = false) const override;

 private:
  std::filesystem::path path_of(const std::string& name) const { return directory_ / name; }

  std::filesystem::path directory_;
};

}  // namespace krsx
