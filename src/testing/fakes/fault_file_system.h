// FaultFileSystem: another file system (real or in memory) with failures injected as the kernel
// makes them: a full disk or a file-size limit at a chosen write, a read-only folder, a name that
// cannot be removed, reads that fail or come back short, a size that cannot be had, calls
// interrupted by a signal, room held ahead of the writes granted or refused. It needs no
// privileges, so the file table's every failure can be tested in-process; the end-to-end tests make
// the same failures real with the kernel.
//
// It also counts the calls that reach the file system below, so a test can see how many reads
// and writes the file table makes, and keeps the steps that send files to the disk in order.
#pragma once

#include <csignal>
#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/file_system.h"

namespace krsx {

struct FaultPlan {
  // The nth write (1-based, counted over every file) and every later one fail with write_error;
  // 0 for none. A write_error of 0 makes them hand over no byte and no error number.
  int failing_write = 0;
  int write_error = ENOSPC;
  // As RLIMIT_FSIZE: a write reaching past this size is cut short there, and one that starts
  // at or past it fails with EFBIG. Negative for none.
  std::int64_t size_limit = -1;
  // Every open for writing, new file and rename fails with EROFS, as in a folder mounted
  // read-only; files that exist can still be opened for reading.
  bool read_only = false;
  // Names whose removal fails with remove_error.
  std::set<std::string> undeletable;
  int remove_error = EBUSY;
  // The nth read (1-based) and every later one fail with read_error; 0 for none.
  int failing_read = 0;
  int read_error = EIO;
  // When above 0, every read hands over at most this many bytes.
  std::size_t read_piece = 0;
  // Measuring an open file fails with EIO.
  bool size_fails = false;
  // The first this many reads and writes come back with EINTR before anything is done.
  int interrupted_calls = 0;
  // The nth write (1-based) raises signal_number in this process first (once); 0 for none.
  int signalling_write = 0;
  int signal_number = SIGTERM;
  // Opening this name raises signal_number in this process once the file is open (or made, or
  // the new file beside it made).
  std::string signalling_open;
  // Every file made new (create_new: for a whole-file write, or beside an output of the
  // dialogues) fails with this error, or only those made beside create_error_for when it is
  // given; 0 for none.
  int create_error = 0;
  std::string create_error_for;
  // Reservations of room ahead are refused (EOPNOTSUPP) unless granted here; granted, they end at
  // size_limit (and are refused at or past it with EFBIG), and a write within what is held never
  // fails for want of room, as the kernel keeps the room of fallocate(FALLOC_FL_KEEP_SIZE).
  bool grant_reservations = false;
  // Sending the folder to the disk fails with this error; 0 for none.
  int folder_sync_error = 0;
};

// The plans that tests make most: the nth write and every later one failing with error, writes
// cut short at a size, and the nth write raising a signal first.
FaultPlan failing_write(int nth, int error);
FaultPlan size_limit(std::int64_t bytes);
FaultPlan signalling_write(int nth, int signal_number);

class FaultFileSystem : public FileSystem {
 public:
  FaultFileSystem(FileSystem& below, FaultPlan plan) : below_(below), plan_(std::move(plan)) {}

  std::unique_ptr<OpenedFile> open_or_create(const std::string& name, int& error) override;
  int remove(const std::string& name) override;
  bool exists(const std::string& name) const override { return below_.exists(name); }
  std::vector<std::string> list() const override { return below_.list(); }
  std::optional<std::int64_t> change_stamp() const override { return below_.change_stamp(); }
  std::unique_ptr<OpenedFile> open_for_reading(const std::string& name, int& error) override;
  std::unique_ptr<OpenedFile> create_new(const std::string& name, int& error) override;
  int rename(const std::string& from, const std::string& to) override;
  int sync_folder_of(const std::string& name) override;
  int can_create_beside(const std::string& name) const override {
    return plan_.read_only ? EROFS : below_.can_create_beside(name);
  }
  FileIdentity identify(const std::string& name, bool follow_link = false) const override {
    return below_.identify(name, follow_link);
  }

  FaultPlan& plan() { return plan_; }
  // The reads and writes made so far (interrupted ones included), and the reservations asked.
  int reads() const { return reads_; }
  int writes() const { return writes_; }
  int reservations() const { return reservations_; }
  // Each file sent to the disk ("sync NAME"), rename ("rename FROM TO") and folder sent to the
  // disk ("sync folder"), in the order they came.
  const std::vector<std::string>& disk_steps() const { return steps_; }

 private:
  friend class FaultFile;
  IoResult read(OpenedFile& file, std::int64_t offset, char* into, std::size_t size);
  IoResult write(OpenedFile& file, std::int64_t offset, const char* from, std::size_t size,
                 bool room_held);
  IoResult reserve(std::int64_t offset, std::int64_t length);
  IoResult size(OpenedFile& file);
  bool interrupted();

  FileSystem& below_;
  FaultPlan plan_;
  int reads_ = 0;
  int writes_ = 0;
  int reservations_ = 0;
  std::vector<std::string> steps_;
};

}  // namespace krsx
