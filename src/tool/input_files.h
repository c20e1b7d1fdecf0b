// How krsxtool reads what it is given: every input read whole, but never more than the most its
// kind can hold (a series of 18 sections of at most 65535 data bytes each, a header file of two
// such sections, a library file, a plan), so that no input, not even /dev/zero, makes the tool
// grow without bound; and the files of a folder found whatever the case of their names, as the
// programs find them. Every failure says why: missing, a folder, unreadable with the system's
// cause, or too large with the size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace krsx::tool {

enum class InputKind { series, header, library, plan, any };

// The most bytes an input of the kind may have; `any` is the largest binary kind (a series).
std::size_t input_limit(InputKind kind);

// The whole file at path, or why not ("is a folder, not a file", "cannot be read: CAUSE",
// "is N bytes, more than the M bytes a series file can hold: not read").
Result<std::string> read_input(const std::string& path, InputKind kind);

// The path of a file of a folder as it is shown and used: the name alone in the current folder
// ("" or "."), else DIR/NAME.
std::string in_folder(const std::string& directory, const std::string& name);

// The names of one folder, listed once.
class FolderNames {
 public:
  explicit FolderNames(std::string directory);

  // Nothing when the folder can be listed, else why not: "the folder does not exist".
  const std::optional<std::string>& trouble() const { return trouble_; }
  // The name in the folder that matches name without regard to case, or nothing: the name in
  // upper case first, then the exact one, then the first in byte order, as the programs take it.
  std::optional<std::string> find(const std::string& name) const;
  // The names that differ from the one find() gives only in case, and what to say of them.
  std::vector<std::string> twins(const std::string& name) const;
  std::optional<std::string> twins_note(const std::string& name) const;
  // The path of a name of the folder ("DIR/NAME", or NAME in the current folder).
  std::string path_of(const std::string& name) const;
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::vector<std::string> names_;
  std::optional<std::string> trouble_;
};

}  // namespace krsx::tool
