// The one way a whole file is written outside the dialogues' byte-addressed files: a course plan,
// a series built from a plan, a picture, the demo's files. The bytes go into a new file beside
// the target, created where nothing had its name (O_CREAT | O_EXCL, no link followed), are synced
// to the disk, and the new file is renamed over the target and the folder synced. So the target
// is either as it was or whole, never cut short or mixed with another run's bytes.
//
// The new file is removed on every failure, and when SIGINT, SIGTERM or SIGHUP arrives while it
// is written (the handlers of program_end.h only note a signal; the write looks at that before
// every piece and before the rename, removes its file and ends the run as the signal does).
// Failures are values: "cannot write: CAUSE" with the system's text for the cause.
//
// Before anything of a command is read or written, check_target() refuses a target that exists
// and is not a regular file (a folder, a device, a link: a link is never followed, and replacing
// it would not be what its user meant), that is one of the command's inputs (the same device
// and inode), or whose folder cannot take a new file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"
#include "base/result.h"

namespace krsx {

// The bytes go out in pieces of this size, so that a signal is seen between them.
inline constexpr std::size_t kWholeFilePieceBytes = 64 * 1024;

// Why the target may not be written, as a message to put after its name, or nothing.
// inputs are the identities (FileSystem::identify, or identify_path) of the command's inputs.
Result<void> check_target(const FileSystem& folder, const std::string& name,
                          const std::vector<FileIdentity>& inputs = {});

// Writes bytes as the whole file name; on failure the target is as it was and no new file is left.
Result<void> write_whole_file(FileSystem& folder, const std::string& name, std::string_view bytes);

// The name of the new file for the nth try: beside the target, "NAME.part-PID" then
// "NAME.part-PID-2" ... (a file left by a run that crashed is never reused or followed).
std::string part_name(const std::string& name, int attempt);

}  // namespace krsx
