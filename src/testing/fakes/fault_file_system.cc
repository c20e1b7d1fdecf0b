/*
 * Wraps another file system and passes calls through, except where the plan makes them fail, fall
 * short or raise a signal. Opened files come back as FaultFile, which sends reads, writes and size
 * queries back to the FaultFileSystem, so its counters and limits span the open files. Syncs and
 * renames are also noted in steps_, in the order they were asked for.
 */
#include "testing/fakes/fault_file_system.h"

#include <algorithm>
#include <csignal>

namespace krsx {

// Writes are counted from 1 across files. The nth and those after it fail, unless they lie in
// reserved room.
FaultPlan failing_write(int nth, int error) {
  FaultPlan plan;
  plan.failing_write = nth;
  plan.write_error = error;
  return plan;
}

// Zero already refuses the first byte; a negative limit means none.
FaultPlan size_limit(std::int64_t bytes) {
  FaultPlan plan;
  plan.size_limit = bytes;
  return plan;
}

// Unlike a failing write, the signal comes at the nth write only.
FaultPlan signalling_write(int nth, int signal_number) {
  FaultPlan plan;
  plan.signalling_write = nth;
  plan.signal_number = signal_number;
  return plan;
}

class FaultFile : public OpenedFile {
 public:
  FaultFile(FaultFileSystem& system, std::unique_ptr<OpenedFile> below, std::string name)
      : system_(system), below_(std::move(below)), name_(std::move(name)) {}
  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return system_.read(*below_, offset, into, size);
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    // A write counts as held only if it ends within the reservation: after reserve(0, 100), 20
    // bytes at 80 are held and 20 at 90 are not.
    const bool room_held = offset + static_cast<std::int64_t>(size) <= reserved_end_;
    return system_.write(*below_, offset, from, size, room_held);
  }
  IoResult size() override { return system_.size(*below_); }
  FileStamp stamp() override { return below_->stamp(); }
  int sync() override {
    system_.steps_.push_back("sync " + name_);
    return below_->sync();
  }
  IoResult reserve(std::int64_t offset, std::int64_t length) override {
    IoResult held = system_.reserve(offset, length);
    // A grant may be shorter than asked, so the end comes from the returned count.
    if (held.error == 0) reserved_end_ = std::max(reserved_end_, offset + held.count);
    return held;
  }
  void release() noexcept override { reserved_end_ = 0; }

 private:
  FaultFileSystem& system_;
  std::unique_ptr<OpenedFile> below_;
  std::string name_;
  std::int64_t reserved_end_ = 0;
};

std::unique_ptr<OpenedFile> FaultFileSystem::open_or_create(const std::string& name, int& error) {
  if (plan_.read_only) {
    error = EROFS;
    return nullptr;
  }
  std::unique_ptr<OpenedFile> file = below_.open_or_create(name, error);
  if (!file) return nullptr;
  if (!plan_.signalling_open.empty() && name == plan_.signalling_open) {
    // Cleared before the signal, so it is raised once even if a handler opens the name again. The
    // file below is already open by then.
    plan_.signalling_open.clear();
    std::raise(plan_.signal_number);
  }
  return std::make_unique<FaultFile>(*this, std::move(file), name);
}

std::unique_ptr<OpenedFile> FaultFileSystem::open_for_reading(const std::string& name, int& error) {
  std::unique_ptr<OpenedFile> file = below_.open_for_reading(name, error);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(*this, std::move(file), name);
}

std::unique_ptr<OpenedFile> FaultFileSystem::create_new(const std::string& name, int& error) {
  // With create_error_for empty, each creation fails; otherwise only names such as
  // "KRSX.DAT.part-1" for "KRSX.DAT" do.
  if (plan_.read_only ||
      (plan_.create_error != 0 &&
       (plan_.create_error_for.empty() || name.starts_with(plan_.create_error_for + ".part-")))) {
    error = plan_.read_only ? EROFS : plan_.create_error;
    return nullptr;
  }
  std::unique_ptr<OpenedFile> file = below_.create_new(name, error);
  if (!file) return nullptr;
  // The new file made beside a name is made for that name.
  if (!plan_.signalling_open.empty() && name.starts_with(plan_.signalling_open + ".part-")) {
    plan_.signalling_open.clear();
    std::raise(plan_.signal_number);
  }
  return std::make_unique<FaultFile>(*this, std::move(file), name);
}

int FaultFileSystem::rename(const std::string& from, const std::string& to) {
  // Noted before the attempt, so a refused rename is listed too.
  steps_.push_back("rename " + from + " " + to);
  return plan_.read_only ? EROFS : below_.rename(from, to);
}

int FaultFileSystem::sync_folder_of(const std::string& name) {
  steps_.push_back("sync folder");
  return plan_.folder_sync_error != 0 ? plan_.folder_sync_error : below_.sync_folder_of(name);
}

int FaultFileSystem::remove(const std::string& name) {
  if (plan_.undeletable.count(name) != 0) return plan_.remove_error;
  return below_.remove(name);
}

// Reads and writes draw on one countdown: with 2 left, the next two calls give EINTR and the third
// goes on.
bool FaultFileSystem::interrupted() {
  if (plan_.interrupted_calls <= 0) return false;
  --plan_.interrupted_calls;
  return true;
}

IoResult FaultFileSystem::read(OpenedFile& file, std::int64_t offset, char* into,
                               std::size_t size) {
  ++reads_;
  if (interrupted()) return IoResult{0, EINTR};
  if (plan_.failing_read > 0 && reads_ >= plan_.failing_read) return IoResult{0, plan_.read_error};
  // Cuts long reads short, so a caller must loop: with pieces of 30, a read of 100 bytes gets at
  // most 30.
  if (plan_.read_piece > 0 && size > plan_.read_piece) size = plan_.read_piece;
  return file.read_at(offset, into, size);
}

IoResult FaultFileSystem::write(OpenedFile& file, std::int64_t offset, const char* from,
                                std::size_t size, bool room_held) {
  // Counted before the interruption check, so a retry after EINTR has a new number.
  ++writes_;
  if (plan_.signalling_write > 0 && writes_ == plan_.signalling_write)
    std::raise(plan_.signal_number);
  if (interrupted()) return IoResult{0, EINTR};
  if (plan_.failing_write > 0 && writes_ >= plan_.failing_write && !room_held)
    return IoResult{0, plan_.write_error};
  // The limit binds reserved room too. With a limit of 100, 20 bytes at 90 are cut to 10, and the
  // next write at 100 gets EFBIG.
  if (plan_.size_limit >= 0 && size > 0) {
    if (offset >= plan_.size_limit) return IoResult{0, EFBIG};
    if (offset + static_cast<std::int64_t>(size) > plan_.size_limit)
      size = static_cast<std::size_t>(plan_.size_limit - offset);
  }
  return file.write_at(offset, from, size);
}

// Only works out the grant and asks nothing of the file system below. With a limit of 100, 50
// bytes at 80 are granted 20.
IoResult FaultFileSystem::reserve(std::int64_t offset, std::int64_t length) {
  ++reservations_;
  if (!plan_.grant_reservations) return IoResult{0, EOPNOTSUPP};
  std::int64_t end = offset + length;
  if (plan_.size_limit >= 0) end = std::min(end, plan_.size_limit);
  if (end <= offset) return IoResult{0, EFBIG};
  return IoResult{end - offset, 0};
}

IoResult FaultFileSystem::size(OpenedFile& file) {
  if (plan_.size_fails) return IoResult{0, EIO};
  return file.size();
}

}  // namespace krsx
