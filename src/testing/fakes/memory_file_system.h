// MemoryFileSystem: a folder held in memory, for the dialogues' unit tests and the fuzz targets.
// It behaves as a POSIX folder does where the file table can tell: a file removed while open
// stays readable through the open file, a folder under a file's name cannot be opened or
// removed as a file (EISDIR), a missing name cannot be removed (ENOENT), a rename replaces the
// file of the new name. A name with a folder part needs that folder (ENOENT). Writing past the
// end fills the gap with zero bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

namespace krsx {

class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) override;
  int remove(const std::string& name) override;
  bool exists(const std::string& name) const override;
  std::vector<std::string> list() const override;
  std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) override;
  std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) override;
  int rename(const std::string& from, const std::string& to) override;
  int sync_folder_of(const std::string&) override { return 0; }
  int can_create_beside(const std::string& name) const override;
  FileIdentity identify(const std::string& name, bool follow_link = false) const override;

  // What a test or a fuzz input puts there, and reads back.
  void put(const std::string& name, std::string_view bytes);
  void make_folder(const std::string& name);
  std::optional<std::string> contents(const std::string& name) const;
  // Every name, sorted.
  std::vector<std::string> names() const;
  // Empties the folder (open files keep their bytes).
  void clear();

  // A file's bytes, and how many writes changed them (what its stamp tells).
  struct Stored {
    std::string bytes;
    std::uint64_t changes = 0;
  };

 private:
  std::map<std::string, std::shared_ptr<Stored>> files_;
  std::set<std::string> folders_;
};

}  // namespace krsx
