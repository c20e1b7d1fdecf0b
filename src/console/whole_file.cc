#include "console/whole_file.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/program_end.h"
#include "console/signals.h"

namespace krsx {
namespace {

constexpr int kMostAttempts = 100;
constexpr std::size_t kMostNameBytes = NAME_MAX;
constexpr std::size_t kMostPathBytes = PATH_MAX;

Error cannot_write(int error) {
  return Error{std::string("cannot write: ") + std::strerror(error)};
}

// The new file until it has taken the target's name: removed when anything goes wrong.
class PartFile {
 public:
  PartFile(FileSystem& folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  ~PartFile() {
    file.reset();
    if (!renamed_) folder_.remove(name_);
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::string& name() const { return name_; }
  void renamed() { renamed_ = true; }

  std::unique_ptr<OpenedFile> file;

 private:
  FileSystem& folder_;
  std::string name_;
  bool renamed_ = false;
};

// Ends the run as the signal that has arrived does; the part file goes as the stack unwinds.
void end_if_signalled() {
  if (signal_pending()) throw_if_signalled();
}

int write_all(OpenedFile& file, std::string_view bytes) {
  std::int64_t offset = 0;
  while (!bytes.empty()) {
    end_if_signalled();
    const std::size_t piece = std::min(bytes.size(), kWholeFilePieceBytes);
    IoResult written = file.write_at(offset, bytes.data(), piece);
    if (written.error == EINTR) continue;
    if (written.error != 0) return written.error;
    if (written.count == 0) return ENOSPC;  // a disk that takes nothing is a full one
    bytes.remove_prefix(static_cast<std::size_t>(written.count));
    offset += written.count;
  }
  return 0;
}

}  // namespace

std::string part_name(const std::string& name, int attempt) {
  std::string part = name + ".part-" + std::to_string(::getpid());
  if (attempt > 1) part += "-" + std::to_string(attempt);
  return part;
}

Result<void> check_target(const FileSystem& folder, const std::string& name,
                          const std::vector<FileIdentity>& inputs) {
  const FileIdentity target = folder.identify(name);
  if (target.error != 0)
    return Error{std::string("cannot be looked at: ") + std::strerror(target.error)};
  if (target.kind != FileIdentity::Kind::none && target.kind != FileIdentity::Kind::regular) {
    return Error{"is " + kind_text(target.kind) +
                 ", not a regular file: nothing is written over it"};
  }
  // The new file beside the target has the longer name: a name that fits alone may not fit then,
  // and that would be found only after the whole run.
  const std::string longest = part_name(name, kMostAttempts);
  const std::size_t slash = longest.find_last_of('/');
  const std::size_t last_part = longest.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (last_part > kMostNameBytes || longest.size() >= kMostPathBytes) {
    return Error{"is too long a name: the new file written beside it (" +
                 std::to_string(last_part) + " bytes with \".part-" + std::to_string(::getpid()) +
                 "-" + std::to_string(kMostAttempts) + "\") would pass the " +
                 std::to_string(kMostNameBytes) + " bytes a name may have"};
  }
  for (const FileIdentity& input : inputs) {
    if (target.same_file(input))
      return Error{"is one of the files this command reads: name another file"};
  }
  if (int error = folder.can_create_beside(name); error != 0) {
    if (error == ENOENT) return Error{"cannot be written: its folder does not exist"};
    if (error == ENOTDIR)
      return Error{"cannot be written: what should be its folder is not a folder"};
    return cannot_write(error);
  }
  return {};
}

Result<void> write_whole_file(FileSystem& folder, const std::string& name, std::string_view bytes) {
  const SignalsNoted noted;  // a signal now waits for the part file to be removed
  end_if_signalled();
  std::unique_ptr<PartFile> part;
  for (int attempt = 1; !part; ++attempt) {
    int error = 0;
    std::string part_file = part_name(name, attempt);
    std::unique_ptr<OpenedFile> file = folder.create_new(part_file, error);
    if (file) {
      part = std::make_unique<PartFile>(folder, part_file);
      part->file = std::move(file);
    } else if (error != EEXIST || attempt == kMostAttempts) {
      return cannot_write(error);
    }
  }
  if (int error = write_all(*part->file, bytes); error != 0) return cannot_write(error);
  if (int error = part->file->sync(); error != 0) return cannot_write(error);
  part->file.reset();
  end_if_signalled();
  // The target may have become something else meanwhile; a rename over a folder fails anyway.
  const FileIdentity target = folder.identify(name);
  if (target.kind != FileIdentity::Kind::none && target.kind != FileIdentity::Kind::regular) {
    return Error{"is " + kind_text(target.kind) +
                 ", not a regular file: nothing is written over it"};
  }
  if (int error = folder.rename(part->name(), name); error != 0) return cannot_write(error);
  part->renamed();
  if (int error = folder.sync_folder_of(name); error != 0) return cannot_write(error);
  return {};
}

}  // namespace krsx
