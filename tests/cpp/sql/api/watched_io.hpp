// The file back end with every read and sync of its files shown to the test first: a test counts the reads
// or the syncs of a database file or its log, or fails the one it chooses. Everything else is the file back
// end's own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sql/core/io/file_io.hpp"

namespace quorl::testing {

class WatchedIo final : public core::IoBackend {
 public:
  // What sees each read of a file (its path as opened, offset and length), and each sync, before it is
  // made: an error fails it. Set before the files are opened, or changed while none is being used.
  struct Watchers {
    std::function<EngineStatus(const std::string& path, std::uint64_t offset, std::size_t length)> read;
    std::function<EngineStatus(const std::string& path)> sync;
  };
  std::shared_ptr<Watchers> watch = std::make_shared<Watchers>();

  core::WallClock current_time() override { return io_.current_time(); }
  EngineResult<std::shared_ptr<core::IoFile>> open_file(const std::string& p, int flags, bool direct) override {
    MERIDRA_TRY(std::shared_ptr<core::IoFile> file, io_.open_file(p, flags, direct));
    return std::shared_ptr<core::IoFile>(std::make_shared<Watched>(std::move(file), p, watch));
  }
  EngineStatus run_once() override { return io_.run_once(); }
  EngineResult<std::uint64_t> generate_random_number() override { return io_.generate_random_number(); }
  std::shared_ptr<core::IoBackend> memory_io() override { return io_.memory_io(); }
  std::optional<core::FileIdentity> file_identity(const std::string& p) override { return io_.file_identity(p); }
  std::string resolve_path(const std::string& p) override { return io_.resolve_path(p); }
  EngineResult<std::shared_ptr<core::SharedMemory>> open_shared_memory(const std::string& p,
                                                                       std::size_t size) override {
    return io_.open_shared_memory(p, size);
  }
  bool shared_memory_locked_elsewhere(const std::string& p, std::size_t size, std::uint32_t count) override {
    return io_.shared_memory_locked_elsewhere(p, size, count);
  }
  void remove_file(const std::string& p) override { io_.remove_file(p); }

 private:
  struct Watched final : core::IoFile {
    Watched(std::shared_ptr<core::IoFile> inner, std::string path, std::shared_ptr<Watchers> watch)
        : inner(std::move(inner)), path(std::move(path)), watch(std::move(watch)) {}
    std::optional<core::FileIdentity> identity() override { return inner->identity(); }
    EngineStatus lock_file(bool exclusive) override { return inner->lock_file(exclusive); }
    EngineStatus unlock_file() override { return inner->unlock_file(); }
    EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override {
      if (watch->read) MERIDRA_CHECK(watch->read(path, offset, dest.size()));
      return inner->pread(offset, dest);
    }
    EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override {
      return inner->pwrite(offset, src);
    }
    EngineStatus sync() override {
      if (watch->sync) MERIDRA_CHECK(watch->sync(path));
      return inner->sync();
    }
    EngineResult<std::uint64_t> size() override { return inner->size(); }
    EngineStatus truncate(std::uint64_t len) override { return inner->truncate(len); }
    bool mark_open() override { return inner->mark_open(); }
    void release_open_mark() override { inner->release_open_mark(); }
    std::shared_ptr<core::IoFile> inner;
    std::string path;
    std::shared_ptr<Watchers> watch;
  };
  core::FileIo io_;
};

}  // namespace quorl::testing
