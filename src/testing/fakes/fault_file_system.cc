#include "testing/fakes/fault_file_system.h"

namespace krsx {

class FaultFile : public OpenedFile {
 public:
  FaultFile(FaultFileSystem& system, std::unique_ptr<OpenedFile> below)
      : system_(system), below_(std::move(below)) {}
  IoResult read_at(std::int64_t offset, char* into, std::size_t size) override {
    return system_.read(*below_, offset, into, size);
  }
  IoResult write_at(std::int64_t offset, const char* from, std::size_t size) override {
    return system_.write(*below_, offset, from, size);
  }
  IoResult size() override { return system_.size(*below_); }

 private:
  FaultFileSystem& system_;
  std::unique_ptr<OpenedFile> below_;
};

std::unique_ptr<OpenedFile> FaultFileSystem::open_or_create(const std::string& name, int& error) {
  if (plan_.read_only) {
    error = EROFS;
    return nullptr;
  }
  std::unique_ptr<OpenedFile> file = below_.open_or_create(name, error);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(*this, std::move(file));
}

int FaultFileSystem::remove(const std::string& name) {
  if (plan_.undeletable.count(name) != 0) return plan_.remove_error;
  return below_.remove(name);
}

bool FaultFileSystem::interrupted() {
  if (plan_.interrupted_calls <= 0) return false;
  --plan_.interrupted_calls;
  return true;
}

IoResult FaultFileSystem::read(OpenedFile& file, std::int64_t offset, char* into, std::size_t size) {
  ++reads_;
  if (interrupted()) return IoResult{0, EINTR};
  if (plan_.failing_read > 0 && reads_ >= plan_.failing_read) return IoResult{0, plan_.read_error};
  if (plan_.read_piece > 0 && size > plan_.read_piece) size = plan_.read_piece;
  return file.read_at(offset, into, size);
}

IoResult FaultFileSystem::write(OpenedFile& file, std::int64_t offset, const char* from,
                                std::size_t size) {
  ++writes_;
  if (interrupted()) return IoResult{0, EINTR};
  if (plan_.failing_write > 0 && writes_ >= plan_.failing_write) return IoResult{0, plan_.write_error};
  if (plan_.size_limit >= 0 && size > 0) {
    if (offset >= plan_.size_limit) return IoResult{0, EFBIG};
    if (offset + static_cast<std::int64_t>(size) > plan_.size_limit)
      size = static_cast<std::size_t>(plan_.size_limit - offset);
  }
  return file.write_at(offset, from, size);
}

IoResult FaultFileSystem::size(OpenedFile& file) {
  if (plan_.size_fails) return IoResult{0, EIO};
  return file.size();
}

}  // namespace krsx
