#include "console/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

#include "base/names.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/whole_file.h"

namespace krsx {
namespace {

// A file that could be opened for reading only (read-only media, no write permission): the
// dialogues only read such files, and a write to one fails with the cause of the first open.
class ReadOnlyFile : public OpenedFile {
 public:
  ReadOnlyFile(std::unique_ptr<OpenedFile> file, int error)
      : file_(std::move(file)), error_(error) {}
  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return file_->read_at(offset, into, size);
  }
  IoResult write_at(std::int64_t, const char*, std::size_t) override { return IoResult{0, error_}; }
  IoResult size() override { return file_->size(); }
  FileStamp stamp() override { return file_->stamp(); }

 private:
  std::unique_ptr<OpenedFile> file_;
  int error_;
};

// As the whole-file writer: a file left by a run that crashed is never reused, and after so many
// names taken the folder is not a place to write in.
constexpr int kMostPartAttempts = 100;

bool only_reading_allowed(int error) { return error == EACCES || error == EROFS || error == EPERM; }

[[noreturn]] void before_the_file(const std::string& name, std::int64_t position) {
  fail(name + ": position " + std::to_string(position) + " is before the file");
}

}  // namespace

FileTable::FileTable(std::filesystem::path directory)
    : owned_system_(std::make_unique<PosixFileSystem>(std::move(directory))),
      system_(*owned_system_) {}

FileTable::FileTable(FileSystem& system) : system_(system) {}

FileTable::~FileTable() = default;

// A listing taken before a wait stays while the folder's change stamp stays (a folder that is not
// changed is listed once, however long the run waits and however many names it holds).
const FileTable::NamesByCase& FileTable::names() const {
  if (names_ && names_may_be_old_) {
    names_may_be_old_ = false;
    const std::optional<std::int64_t> stamp = system_.change_stamp();
    if (!stamp || *stamp != listed_stamp_ ||
        (stamp_was_recent_ && std::chrono::steady_clock::now() - listed_at_ >= kMostListingAge))
      names_.reset();
  }
  if (!names_) {
    // The stamp before the listing: a change while it is made shows at the next look. A change
    // within the same tick of the kernel's clock as the stamp would leave it as it is, so a
    // listing made less than a second after the folder changed is made again a second later.
    const std::optional<std::int64_t> stamp = system_.change_stamp();
    listed_stamp_ = stamp.value_or(0);
    const std::int64_t wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    stamp_was_recent_ =
        stamp && wall - *stamp <
                     std::chrono::duration_cast<std::chrono::nanoseconds>(kMostListingAge).count();
    listed_at_ = std::chrono::steady_clock::now();
    names_.emplace();
    listed_kinds_.clear();
    for (ListedName& listed : system_.list_with_kinds()) {
      if (wanted_ && !wanted_(listed.name)) continue;
      if (listed.kind != FileIdentity::Kind::none) listed_kinds_[listed.name] = listed.kind;
      (*names_)[lower_case_name(listed.name)].insert(std::move(listed.name));
    }
  }
  return *names_;
}

// The table's own creates, renames and removes change the folder's stamp too; the listing, which
// they keep current, stays when nobody else had changed the folder before them. Someone else's
// change in the same moment is seen a second later, as after any recent change.
std::optional<std::int64_t> FileTable::stamp_before_own_change() const {
  if (!names_ || names_may_be_old_) return std::nullopt;
  return system_.change_stamp();
}

void FileTable::after_own_change(const std::optional<std::int64_t>& before) {
  if (!before || !names_ || *before != listed_stamp_) return;
  listed_stamp_ = system_.change_stamp().value_or(0);
  stamp_was_recent_ = true;
  listed_at_ = std::chrono::steady_clock::now();
}

// The table makes regular files only.
void FileTable::note_created(const std::string& name) {
  if (!names_) return;
  (*names_)[lower_case_name(name)].insert(name);
  listed_kinds_[name] = FileIdentity::Kind::regular;
}

void FileTable::note_removed(const std::string& name) {
  if (!names_) return;
  listed_kinds_.erase(name);
  auto same = names_->find(lower_case_name(name));
  if (same == names_->end()) return;
  same->second.erase(name);
  if (same->second.empty()) names_->erase(same);
}

// The name in upper case when something has it (the form the old system shows and krsxtool takes
// first), else the exact name, else the first of the names that differ only in case. A name the
// listing lacks is looked up itself as well: a folder that cannot be read lists none.
std::optional<std::string> FileTable::find(std::string_view name) const {
  const std::string exact(name);
  const std::string upper = upper_case_name(name);
  auto same = names().find(lower_case_name(name));
  if (same != names_->end()) {
    if (same->second.count(upper) != 0) return upper;
    if (same->second.count(exact) != 0) return exact;
  }
  if (upper != exact && system_.exists(upper)) return upper;
  if (system_.exists(exact)) return exact;
  if (same == names_->end()) return std::nullopt;
  return *same->second.begin();
}

void FileTable::note_twins(const std::string& on_disk, std::string_view name, bool written) {
  auto same = names().find(lower_case_name(name));
  if (same == names_->end() || same->second.size() < 2) return;
  std::vector<std::string> others;
  for (const std::string& other : same->second) {
    if (other != on_disk) others.push_back(other);
  }
  if (!others.empty()) add_note(case_twins_note(on_disk, others, written));
}

std::vector<std::string> FileTable::names_holding(std::string_view text) const {
  std::vector<std::string> found;
  for (const auto& [lower, same] : names()) {
    for (const std::string& name : same) {
      if (name.find(text) != std::string::npos) found.push_back(name);
    }
  }
  return found;
}

void FileTable::add_note(const std::string& note) {
  if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
}

bool FileTable::listed_as_regular(const std::string& on_disk) const {
  auto listed = listed_kinds_.find(on_disk);
  return names_ && listed != listed_kinds_.end() && listed->second == FileIdentity::Kind::regular;
}

// A name the listing shows as a regular file is not looked at again: its open refuses a link
// (O_NOFOLLOW) and anything else that is not a regular file (fstat), and only then is it looked
// at for the message. The device and inode are then unknown.
FileIdentity FileTable::require_regular(std::string_view name, std::string_view why) {
  const std::optional<std::string> on_disk = find(name);
  if (!on_disk) return {};
  if (listed_as_regular(*on_disk)) {
    FileIdentity listed;
    listed.kind = FileIdentity::Kind::regular;
    return listed;
  }
  return require_regular_on_disk(*on_disk, why);
}

FileIdentity FileTable::require_regular_on_disk(const std::string& on_disk, std::string_view why) {
  const FileIdentity identity = system_.identify(on_disk);
  if (identity.kind == FileIdentity::Kind::none || identity.kind == FileIdentity::Kind::regular)
    return identity;
  fail(on_disk + ": is " + kind_text(identity.kind) + ", not a regular file: " + std::string(why));
}

bool FileTable::exists(std::string_view name) const { return find(name).has_value(); }

void FileTable::open(std::string_view name, int number) {
  throw_if_signalled();
  close(number);
  flush_writes_that_may_fail();
  std::string on_disk = find(name).value_or(std::string(name));
  int error = 0;
  const std::optional<std::int64_t> before = stamp_before_own_change();
  std::unique_ptr<OpenedFile> file = system_.open_or_create(on_disk, error);
  if (!file && only_reading_allowed(error) && system_.exists(on_disk)) {
    int read_error = 0;
    if (auto readable = system_.open_for_reading(on_disk, read_error)) {
      file = std::make_unique<ReadOnlyFile>(std::move(readable), error);
    }
  }
  if (!file) file_failure(on_disk, "cannot open", error);
  note_created(on_disk);
  after_own_change(before);
  forget_kept_input(on_disk);
  bind(number,
       OpenFile{std::make_unique<BufferedFile>(std::move(file), on_disk), 1, {}, {}, false, {}});
}

void FileTable::bind(int number, OpenFile opened) {
  OpenFile& bound = open_[number] = std::move(opened);
  if (reserving_) bound.file->reserve_ahead();
  if (number >= 0 && number < kQuickNumbers) quick_[static_cast<std::size_t>(number)] = &bound;
}

namespace {

// What a name that nothing has reads as: an empty file that is not on disk.
class AbsentFile : public OpenedFile {
 public:
  IoResult read_at(std::int64_t, char*, std::size_t) override { return IoResult{}; }
  IoResult write_at(std::int64_t, const char*, std::size_t) override { return IoResult{0, EBADF}; }
  IoResult size() override { return IoResult{}; }
};

}  // namespace

void FileTable::open_input(std::string_view name, int number, bool notes_twins) {
  throw_if_signalled();
  close(number);
  flush_writes_that_may_fail();
  const std::optional<std::string> on_disk = find(name);
  if (!on_disk) {
    bind(number,
         OpenFile{std::make_unique<BufferedFile>(std::make_unique<AbsentFile>(), std::string(name)),
                  1,
                  {},
                  {},
                  false,
                  {}});
    return;
  }
  if (KeptInput kept = take_kept_input(*on_disk); kept.file) {
    const FileIdentity now = system_.identify(*on_disk);
    if (now.kind == FileIdentity::Kind::regular && now.same_file(kept.identity)) {
      if (notes_twins) note_twins(*on_disk, name, false);
      bind(number, OpenFile{std::move(kept.file), 1, {}, {}, true, kept.identity});
      return;
    }
  }
  constexpr std::string_view kWhy = "it is not read";
  // Listed as a regular file, the name is not looked at before the open, which refuses anything
  // else; what it was is looked at then, for the same message as a look before.
  const bool listed_regular = listed_as_regular(*on_disk);
  FileIdentity identity = listed_regular ? FileIdentity{} : require_regular(*on_disk, kWhy);
  int error = 0;
  std::unique_ptr<OpenedFile> file = system_.open_for_reading(*on_disk, error);
  if (!file && error == ENOENT) {
    // Gone since the folder was listed: the listing is made again.
    names_.reset();
    open_input(name, number, notes_twins);
    return;
  }
  if (!file && listed_regular) require_regular_on_disk(*on_disk, kWhy);
  if (!file) file_failure(*on_disk, "cannot open", error);
  if (listed_regular) {
    identity = file->identity();
    if (identity.kind == FileIdentity::Kind::none) identity = system_.identify(*on_disk);
  }
  if (notes_twins) note_twins(*on_disk, name, false);
  bind(number,
       OpenFile{
           std::make_unique<BufferedFile>(std::move(file), *on_disk), 1, {}, {}, true, identity});
}

void FileTable::keep_input(OpenFile& closed) {
  closed.file->release_cache();
  const std::string name = closed.file->name();
  kept_inputs_[name] = KeptInput{std::move(closed.file), closed.identity};
}

FileTable::KeptInput FileTable::take_kept_input(const std::string& on_disk) {
  auto kept = kept_inputs_.find(on_disk);
  if (kept == kept_inputs_.end()) return {};
  KeptInput taken = std::move(kept->second);
  kept_inputs_.erase(kept);
  return taken;
}

void FileTable::forget_kept_input(const std::string& on_disk) { take_kept_input(on_disk); }

void FileTable::open_replacement(std::string_view name, int number) {
  throw_if_signalled();
  close(number);
  flush_writes_that_may_fail();
  const std::optional<std::string> on_disk = find(name);
  const std::string target = on_disk.value_or(std::string(name));
  // A name that find() has just missed on disk needs no second look.
  const bool earlier_file = on_disk && require_regular(target, "nothing is written over it").kind ==
                                           FileIdentity::Kind::regular;
  note_twins(target, name, true);
  std::unique_ptr<OpenedFile> file;
  std::string part;
  const std::optional<std::int64_t> before = stamp_before_own_change();
  for (int attempt = 1; !file; ++attempt) {
    int error = 0;
    part = part_name(target, attempt);
    file = system_.create_new(part, error);
    if (!file && (error != EEXIST || attempt == kMostPartAttempts))
      file_failure(target, "cannot write", error);
  }
  // Marked at once: no way of ending leaves the new file, not even empty.
  unfinished_ = part;
  note_created(part);
  after_own_change(before);
  auto buffered = std::make_unique<BufferedFile>(std::move(file), target);
  if (earlier_file) {
    buffered->note_on_full_disk(
        " (the earlier " + target +
        " is kept as it was, and its room with it, until a new one is whole)");
  }
  bind(number, OpenFile{std::move(buffered), 1, part, target, false, {}});
}

void FileTable::put_in_place(int number) {
  OpenFile& file = get(number, "put in place");
  if (file.part.empty()) fail(file.file->name() + ": not a file made anew (put in place)");
  flush_writes_that_may_fail();
  file.file->sync();
  const std::string part = file.part;
  const std::string target = file.target;
  if (number >= 0 && number < kQuickNumbers) quick_[static_cast<std::size_t>(number)] = nullptr;
  open_.erase(number);
  forget_kept_input(target);
  const std::optional<std::int64_t> before = stamp_before_own_change();
  if (int error = system_.rename(part, target); error != 0)
    file_failure(target, "cannot write", error);
  if (unfinished_ == part) unfinished_.reset();
  note_removed(part);
  note_created(target);
  after_own_change(before);
  folder_unsynced_for_ = target;
}

void FileTable::sync_folder() {
  if (!folder_unsynced_for_) return;
  const std::string target = *folder_unsynced_for_;
  folder_unsynced_for_.reset();
  if (int error = system_.sync_folder_of(target); error != 0)
    file_failure(target, "cannot write", error);
}

void FileTable::discard_unfinished() {
  for (auto found = open_.begin(); found != open_.end();) {
    if (unfinished_ && found->second.part == *unfinished_) {
      found->second.file->drop_buffered_writes();
      if (found->first >= 0 && found->first < kQuickNumbers)
        quick_[static_cast<std::size_t>(found->first)] = nullptr;
      found = open_.erase(found);
    } else {
      ++found;
    }
  }
  if (!unfinished_) return;
  const std::string name = *unfinished_;
  unfinished_.reset();
  const std::optional<std::int64_t> before = stamp_before_own_change();
  if (int error = system_.remove(name); error != 0 && error != ENOENT)
    file_failure(name, "cannot delete", error);
  note_removed(name);
  after_own_change(before);
}

bool FileTable::is_open(int number) const { return open_.count(number) != 0; }

FileTable::OpenFile& FileTable::get(int number, std::string_view operation) {
  throw_if_signalled();
  if (number >= 0 && number < kQuickNumbers && quick_[static_cast<std::size_t>(number)])
    return *quick_[static_cast<std::size_t>(number)];
  auto found = open_.find(number);
  if (found == open_.end())
    fail("file number " + std::to_string(number) + " is not open (" + std::string(operation) + ")");
  return found->second;
}

std::int64_t FileTable::length(int number) {
  OpenFile& file = get(number, "length");
  flush_writes_that_may_fail();
  return file.file->size();
}

void FileTable::seek(int number, std::int64_t position) {
  OpenFile& file = get(number, "seek");
  if (position < 1) before_the_file(file.file->name(), position);
  file.position = position;
}

std::string FileTable::read(int number, std::int64_t count) {
  return std::string(read_view(number, count));
}

std::string_view FileTable::read_view(int number, std::int64_t count) {
  OpenFile& file = get(number, "read");
  std::string_view bytes = file.file->read(
      file.position - 1, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  file.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
}

std::string_view FileTable::read_stretch(int number) {
  OpenFile& file = get(number, "read");
  std::string_view bytes = file.file->read_stretch(file.position - 1);
  file.position += static_cast<std::int64_t>(bytes.size());
  return bytes;
}

void FileTable::write(int number, std::int64_t position, std::string_view bytes) {
  OpenFile& file = get(number, "write");
  if (position < 1) before_the_file(file.file->name(), position);
  file.file->write(position - 1, bytes);
  writes_buffered_ = true;
  writes_may_fail_ = writes_may_fail_ || file.file->holds_writes_that_may_fail();
  file.position = position + static_cast<std::int64_t>(bytes.size());
}

std::int64_t FileTable::position(int number) const {
  if (number >= 0 && number < kQuickNumbers && quick_[static_cast<std::size_t>(number)])
    return quick_[static_cast<std::size_t>(number)]->position;
  auto found = open_.find(number);
  return found == open_.end() ? 1 : found->second.position;
}

void FileTable::remove(std::string_view name) {
  throw_if_signalled();
  flush_writes_that_may_fail();
  auto on_disk = find(name);
  if (!on_disk) file_failure(name, "cannot delete", ENOENT);
  forget_kept_input(*on_disk);
  const std::optional<std::int64_t> before = stamp_before_own_change();
  if (int error = system_.remove(*on_disk); error != 0)
    file_failure(*on_disk, "cannot delete", error);
  note_removed(*on_disk);
  after_own_change(before);
}

void FileTable::close(int number) {
  auto found = open_.find(number);
  if (found == open_.end()) return;
  // A replacement not put in place is not whole: it goes, and the earlier file stays.
  if (!found->second.part.empty()) {
    if (unfinished_ != found->second.part) unfinished_ = found->second.part;
    discard_unfinished();
    return;
  }
  // Writes in held room cannot fail: the others go out first, in the order of the numbers.
  flush_writes_that_may_fail();
  found->second.file->flush();
  if (number >= 0 && number < kQuickNumbers) quick_[static_cast<std::size_t>(number)] = nullptr;
  if (found->second.input && !found->second.file->written()) keep_input(found->second);
  open_.erase(found);
}

void FileTable::close_all() {
  flush();
  std::vector<int> replacements;
  for (auto& [number, file] : open_) {
    if (!file.part.empty()) replacements.push_back(number);
  }
  for (int number : replacements) close(number);
  open_.clear();
  quick_.fill(nullptr);
  kept_inputs_.clear();
  sync_folder();
}

void FileTable::keep_unfinished_as_written() {
  flush();
  kept_inputs_.clear();
  for (auto& [number, file] : open_) {
    if (file.part.empty()) continue;
    file.file->flush();
    file.file.reset();
    system_.rename(file.part, file.target);
    if (unfinished_ == file.part) unfinished_ = file.target;
  }
  open_.clear();
  quick_.fill(nullptr);
  names_.reset();
}

void FileTable::flush() {
  // The console flushes before every change the display is told of, which is far more often
  // than anything is written.
  if (!writes_buffered_) return;
  for (auto& [number, file] : open_) file.file->flush();
  writes_buffered_ = false;
  writes_may_fail_ = false;
}

void FileTable::flush_writes_that_may_fail() {
  if (!writes_may_fail_) return;
  for (auto& [number, file] : open_) file.file->flush_early();
  writes_may_fail_ = false;
}

void FileTable::settle(bool somebody_waits) {
  flush();
  if (somebody_waits) sync_folder();
  names_may_be_old_ = true;
  kept_inputs_.clear();
  for (auto& [number, file] : open_) file.file->check_cache_after_wait();
}

void FileTable::read_whole(int number) { get(number, "read").file->read_whole(); }

void FileTable::set_unfinished(std::string_view name) {
  flush_writes_that_may_fail();
  unfinished_ = find(name).value_or(std::string(name));
}

void FileTable::clear_unfinished() {
  flush_writes_that_may_fail();
  unfinished_.reset();
}

void FileTable::abandon_unfinished() noexcept {
  for (auto& [number, file] : open_) {
    if (unfinished_ && (file.file->name() == *unfinished_ || file.part == *unfinished_))
      file.file->drop_buffered_writes();
  }
  quick_.fill(nullptr);
  open_.clear();  // the other files' writes go out as they close, as far as they can
  kept_inputs_.clear();
  if (unfinished_) {
    system_.remove(*unfinished_);
    names_.reset();
    unfinished_.reset();
  }
  // The files put in place before the end keep their names after a power cut too, as far as the
  // disk can.
  if (folder_unsynced_for_) system_.sync_folder_of(*folder_unsynced_for_);
  folder_unsynced_for_.reset();
}

}  // namespace krsx
