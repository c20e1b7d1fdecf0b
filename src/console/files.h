// FileTable: the byte-addressed files of the old machine, addressed by file numbers (the programs
// use 1 and 2), in the one folder a FileSystem gives. Positions are 1-based. Names are matched
// without regard to case, as on the old system: opening "krsx.LB5" finds an existing KRSX.LB5 or
// krsx.lb5; a new file takes the name as given. A failing operation ends the run (status 1) with
// a message naming the file and the cause. The folder is listed once, not at every look for a
// name, and listed again after a wait for the user only when its change stamp says it has changed
// (FileSystem::change_stamp), or once more a second after a listing made right after a change.
//
// Reads and writes are buffered (see BufferedFile). Everything the table does besides reading,
// writing, seeking and telling a position first sends on every buffered write that may still fail
// (settle() and flush() send every one), and so does the console before the user sees anything;
// so a write that fails ends the run where it did when every write went out at once, with the
// same message and files. With hold_writes_in_reserved_room(), the files ask the file system to
// hold the room ahead of their writes, and a write in held room, which cannot fail, stays
// buffered meanwhile.
//
// The files a program only reads are opened by open_input(): nothing is created, and a name that
// is a link, a FIFO, a device or a folder ends the run saying what it is (no open waits; a name
// the listing shows as a regular file is not looked at before its open, which refuses anything
// else by itself). The files it makes are opened by open_replacement(): the bytes go into a new
// file beside the name, which takes the name only when put_in_place() finds it whole and has sent
// it to the disk; until then the earlier file of the name stays, and it stays for good when the
// run ends otherwise.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/buffered_file.h"
#include "console/file_system.h"

namespace krsx {

class FileTable {
 public:
  // The real folder at directory.
  explicit FileTable(std::filesystem::path directory = ".");
  // The folder that system gives; it must outlive the table.
  explicit FileTable(FileSystem& system);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens for reading and writing, creating an empty file when none exists.
  void open(std::string_view name, int number);
  // Opens for reading a file the program only reads. A name that nothing has opens as an empty
  // file (length 0) that is not on disk: nothing is created. Names that differ from the one read
  // only in case are noted, unless the file is only measured before it is made anew.
  void open_input(std::string_view name, int number, bool notes_twins = true);
  // Opens the file that is to take the place of name once it is whole: a new file beside it
  // ("NAME.part-PID", made where nothing had that name), read and written as any file, and marked
  // unfinished. The file of the name, if any, stays as it was until put_in_place(); an abnormal
  // end, close() or discard_unfinished() remove the new file instead.
  void open_replacement(std::string_view name, int number);
  // Sends the replacement's writes on and to the disk, closes it and renames it over its name;
  // from then on no way of ending takes it away. The folder, and with it the new name, is sent to
  // the disk before the next wait that somebody waits at (settle) and at the end of the run: a
  // power cut before that leaves the earlier file of the name, whole, or the new one.
  void put_in_place(int number);
  // Closes the unfinished file and removes it; the earlier file of its name stays as it was.
  void discard_unfinished();
  // Ends the run unless the name is missing or a regular file ("NAME: is a symbolic link, not a
  // regular file: WHY"), so that a program refuses such a name before it writes anything. Gives
  // what has the name (Kind::none when nothing has it).
  FileIdentity require_regular(std::string_view name, std::string_view why);
  // Which name on disk the name would open (the exact name in upper case first, then the name as
  // given, then the first in byte order of those that differ only in case), if any.
  std::optional<std::string> name_on_disk(std::string_view name) const { return find(name); }
  // Notes for the user once the run has ended (names read that have a twin differing only in
  // case), one a line, each said once.
  // Keeps of the folder's listing only the names wanted (those a program may look for, whatever
  // their case), so that a folder of many other files costs little. A name that is not kept is
  // still found under its exact name and in upper case, never in another case.
  void look_only_at(std::function<bool(std::string_view name)> wanted) {
    wanted_ = std::move(wanted);
    names_.reset();
  }
  // The folder's names that hold the text, from the table's own listing.
  std::vector<std::string> names_holding(std::string_view text) const;
  const std::vector<std::string>& notes() const { return notes_; }
  void add_note(const std::string& note);
  bool is_open(int number) const;
  std::int64_t length(int number);
  void seek(int number, std::int64_t position);
  // Reads up to count bytes from the current position and advances it; fewer (possibly none)
  // at the end of the file, which is no error.
  std::string read(int number, std::int64_t count);
  // The same read without a copy. The view holds until the next call on the table that names
  // this file number, opens, closes, removes or settles (a write to another file keeps it).
  std::string_view read_view(int number, std::int64_t count);
  // From the current position on, as much as the file's read stretch holds (at most a stretch,
  // at least one byte unless the file ends), without a copy; the position moves past it. The
  // view holds as read_view's does.
  std::string_view read_stretch(int number);
  // Writes all bytes starting at position, extending the file as needed; the current position
  // then lies behind them.
  void write(int number, std::int64_t position, std::string_view bytes);
  // The position of the byte that follows the last byte read or written.
  std::int64_t position(int number) const;
  // Deletes a file by name (case-insensitive); a missing file is a failure.
  void remove(std::string_view name);
  bool exists(std::string_view name) const;
  // Closing a number that is not open is passed over.
  void close(int number);
  void close_all();

  // Sends every buffered write on; a failure ends the run as the write would have.
  void flush();
  // The folder below the table, for files written whole (whole_file.h).
  FileSystem& system() { return system_; }
  // Sends on every buffered write that lies outside held room, and so may still fail.
  void flush_writes_that_may_fail();
  // From now on the files opened ask for the room of their writes to be held ahead of them.
  void hold_writes_in_reserved_room() { reserving_ = true; }
  // Flushes, and forgets the folder's names: the program is about to wait for the user, who may
  // change the files meanwhile. What was read ahead is read again unless the file's stamp (its
  // size and times of change) is the same after the wait. When somebody waits (the answer was
  // not typed ahead), the folder of the files put in place since is sent to the disk first.
  void settle(bool somebody_waits = true);
  // Sends to the disk the folder of the files put in place since it was last sent; a failure ends
  // the run naming the last of them.
  void sync_folder();
  // The file is read whole into memory at its first read (up to BufferedFile::kWholeFileBytes,
  // and while nothing is written to it), so that searching it again reads nothing.
  void read_whole(int number);

  // The output file that is still being written. On an abnormal end it is removed, because the
  // other program or the game would take a partial file for a sound one.
  void set_unfinished(std::string_view name);
  void clear_unfinished();
  const std::optional<std::string>& unfinished() const { return unfinished_; }
  // Closes everything, dropping the writes still buffered for the unfinished file, and removes
  // that file; never throws.
  void abandon_unfinished() noexcept;
  // For tests that look at what a dialogue had written when it ended: closes everything and
  // gives an unfinished replacement its name, as if it had been put in place (still marked).
  void keep_unfinished_as_written();

 private:
  struct OpenFile {
    std::unique_ptr<BufferedFile> file;
    std::int64_t position = 1;
    std::string part;       // a replacement's own name on disk until it is put in place
    std::string target;     // the name a replacement takes
    bool input = false;     // opened by open_input, on disk
    FileIdentity identity;  // an input's, as it was opened
  };
  // An input closed since the last wait, kept open with its length, so that opening it again
  // before the next wait costs one look at its name: the same file must still have it (one put
  // in its place is opened anew). Its read stretch goes: few candidates come from a library read
  // just before, and the memory of many stretches would be more than the reads they save.
  struct KeptInput {
    std::unique_ptr<BufferedFile> file;
    FileIdentity identity;
  };
  void keep_input(OpenFile& closed);
  KeptInput take_kept_input(const std::string& on_disk);
  void forget_kept_input(const std::string& on_disk);
  void bind(int number, OpenFile opened);
  void note_twins(const std::string& on_disk, std::string_view name, bool written);
  OpenFile& get(int number, std::string_view operation);
  std::optional<std::string> find(std::string_view name) const;
  // The folder's names by their lower-case form, listed at the first look after a wait and kept
  // current by the table's own creates and removes.
  using NamesByCase = std::map<std::string, std::set<std::string>>;
  const NamesByCase& names() const;
  // Whether the listing (or the table's own making) shows the name as a regular file.
  bool listed_as_regular(const std::string& on_disk) const;
  FileIdentity require_regular_on_disk(const std::string& on_disk, std::string_view why);
  void note_created(const std::string& name);
  std::optional<std::int64_t> stamp_before_own_change() const;
  void after_own_change(const std::optional<std::int64_t>& before);
  void note_removed(const std::string& name);

  std::unique_ptr<FileSystem> owned_system_;
  FileSystem& system_;
  std::map<int, OpenFile> open_;
  // The files of the small numbers the programs use, found without a look in the map.
  static constexpr int kQuickNumbers = 4;
  std::array<OpenFile*, kQuickNumbers> quick_{};
  std::optional<std::string> unfinished_;
  // The last file put in place since the folder was sent to the disk (sync_folder).
  std::optional<std::string> folder_unsynced_for_;
  bool writes_buffered_ = false;  // a write since the last flush
  bool writes_may_fail_ = false;  // one outside held room since the last flush of such writes
  bool reserving_ = false;
  mutable std::optional<NamesByCase> names_;
  // What the listing told of the kinds of its names, where it told (kept with names_).
  mutable std::map<std::string, FileIdentity::Kind> listed_kinds_;
  static constexpr std::chrono::seconds kMostListingAge{1};
  std::map<std::string, KeptInput> kept_inputs_;
  mutable bool names_may_be_old_ = false;  // a wait for the user since the listing
  mutable std::int64_t listed_stamp_ = 0;
  mutable bool stamp_was_recent_ = false;  // the folder had changed within a second of the listing
  mutable std::chrono::steady_clock::time_point listed_at_;
  std::vector<std::string> notes_;
  std::function<bool(std::string_view)> wanted_;
};

}  // namespace krsx
