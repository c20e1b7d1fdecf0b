/*
 * Recognises unfinished files by the shape of their names and deletes those whose writer is gone.
 * leftover_name splits a name into target and pid; remove_leftovers hands the target to ours and
 * the pid to alive, and a file that fails a test or cannot be removed is passed over without a
 * line in the result.
 */
#include "console/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace krsx {
namespace {

constexpr std::string_view kPart = ".part-";

// The whole of text as a positive number, or 0.
int whole_number(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit, so "42x" parses as 42 and only the
  // check of end refuses it.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return number > 0 ? number : 0;
}

}  // namespace

LeftoverName leftover_name(std::string_view name) {
  const std::size_t at = name.rfind(kPart);
  if (at == std::string_view::npos || at == 0) return {};
  std::string_view rest = name.substr(at + kPart.size());
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    // A numbered name starts at 2: "A.part-42-2" gives pid 42, while "A.part-42-1" is no leftover.
    if (whole_number(rest.substr(dash + 1)) < 2) return {};
    rest = rest.substr(0, dash);
  }
  const int pid = whole_number(rest);
  if (pid == 0) return {};
  return LeftoverName{std::string(name.substr(0, at)), pid};
}

// Signal 0 only tests for the process; EPERM means that it exists but may not be signalled by this
// user.
bool process_alive(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::vector<std::string> remove_leftovers(FileSystem& folder, const std::vector<std::string>& names,
                                          const std::function<bool(std::string_view)>& ours,
                                          const std::function<bool(int)>& alive) {
  std::vector<std::string> removed;
  const int own = static_cast<int>(::getpid());
  for (const std::string& name : names) {
    const LeftoverName leftover = leftover_name(name);
    if (leftover.pid == 0 || leftover.pid == own || !ours(leftover.target)) continue;
    if (folder.identify(name).kind != FileIdentity::Kind::regular || alive(leftover.pid)) continue;
    if (folder.remove(name) != 0) continue;
    removed.push_back("removed " + name + ", an unfinished " + leftover.target +
                      " that a run which ended without tidying up (process " +
                      std::to_string(leftover.pid) + ") left behind");
  }
  return removed;
}

}  // namespace krsx
