// An in-memory back end whose files have names: opening a path again gives the same file, so a
// database and its log can be closed and opened again from the bytes that were written. Writes to a
// file can be made to fail, as on a full disk, and so can syncs, as when the device reports an error
// flushing bytes that were already handed to it (the bytes stay written). The next read of any file can
// run a step of the test first, which places another connection's work at an exact point of a read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/io/memory.hpp"

namespace quorl::core {

class NamedMemoryIo final : public IoBackend {
 public:
  WallClock current_time() override { return {0, 0}; }
  EngineResult<std::shared_ptr<IoFile>> open_file(const std::string& path, int, bool) override {
    auto& entry = files_[path];
    if (!entry.file) entry.file = std::make_shared<MemoryFile>();
    if (!entry.faults) entry.faults = std::make_shared<Faults>();
    return std::shared_ptr<IoFile>(std::make_shared<File>(entry.file, entry.faults, before_read_));
  }
  EngineStatus run_once() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> generate_random_number() override { return ++n_ * 0x9E3779B97F4A7C15ull; }
  std::shared_ptr<IoBackend> memory_io() override { return std::make_shared<MemoryIo>(); }

  // The whole file at `path` (empty when it was never opened).
  std::vector<std::uint8_t> bytes(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    std::vector<std::uint8_t> b(*it->second.file->size());
    (void)it->second.file->pread(0, b);
    return b;
  }
  // Another back end with a copy of every file as it is now, faults cleared: what a crash at this moment
  // leaves behind.
  std::shared_ptr<NamedMemoryIo> crash_copy() {
    auto copy = std::make_shared<NamedMemoryIo>();
    for (const auto& [path, entry] : files_) {
      auto file = *copy->open_file(path, 1, false);
      (void)file->pwrite(0, bytes(path));
    }
    return copy;
  }
  // From now on every write to the file at `path` (opened before or after) fails, or succeeds again.
  void fail_writes(const std::string& path, bool fail) { faults(path).writes = fail; }
  // From now on every sync of the file at `path` fails (the writes before it are kept), or succeeds again.
  void fail_syncs(const std::string& path, bool fail) { faults(path).syncs = fail; }
  // The next read of any file of this back end runs `step` first (once; a read inside it reads at once).
  void before_next_read(std::function<void()> step) { *before_read_ = std::move(step); }
  // Whether the step given last has run.
  bool read_step_ran() const { return !*before_read_; }

 private:
  struct Faults {
    bool writes = false;
    bool syncs = false;
  };

  class File final : public IoFile {
   public:
    File(std::shared_ptr<MemoryFile> file, std::shared_ptr<Faults> faults,
         std::shared_ptr<std::function<void()>> before_read)
        : file_(std::move(file)), faults_(std::move(faults)), before_read_(std::move(before_read)) {}
    EngineStatus lock_file(bool exclusive) override { return file_->lock_file(exclusive); }
    EngineStatus unlock_file() override { return file_->unlock_file(); }
    EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override {
      if (*before_read_) std::exchange(*before_read_, nullptr)();
      return file_->pread(offset, dest);
    }
    EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override {
      if (faults_->writes)
        return meridra::common::Err{EngineError(EngineError::Kind::IOError, "No space left on device")};
      return file_->pwrite(offset, src);
    }
    EngineStatus sync() override {
      if (faults_->syncs) return meridra::common::Err{EngineError(EngineError::Kind::IOError, "Input/output error")};
      return file_->sync();
    }
    EngineResult<std::uint64_t> size() override { return file_->size(); }
    EngineStatus truncate(std::uint64_t len) override { return file_->truncate(len); }

   private:
    std::shared_ptr<MemoryFile> file_;
    std::shared_ptr<Faults> faults_;
    std::shared_ptr<std::function<void()>> before_read_;
  };
  struct Entry {
    std::shared_ptr<MemoryFile> file;
    std::shared_ptr<Faults> faults;
  };

  Faults& faults(const std::string& path) {
    auto& entry = files_[path];
    if (!entry.faults) entry.faults = std::make_shared<Faults>();
    return *entry.faults;
  }

  std::map<std::string, Entry> files_;
  std::shared_ptr<std::function<void()>> before_read_ = std::make_shared<std::function<void()>>();
  std::uint64_t n_ = 0;
};

}  // namespace quorl::core
