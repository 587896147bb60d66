// The file back end: databases and their logs as operating-system files (POSIX). Every read, write and
// sync completes inside the call. Used for databases opened by path (the SQL shell, ATTACH of a file).
#pragma once

#include <memory>
#include <string>

#include "sql/core/io/io.hpp"

namespace quorl::core {

// Open flags of IoBackend::open_file: the file is created when absent unless kOpenReadOnly is set.
inline constexpr int kOpenCreate = 1;
inline constexpr int kOpenReadOnly = 2;

class FileIo final : public IoBackend {
 public:
  WallClock current_time() override;
  // IOError with the system's description when the file cannot be opened.
  EngineResult<std::shared_ptr<IoFile>> open_file(const std::string& path, int flags, bool direct) override;
  EngineStatus run_once() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> generate_random_number() override;
  std::shared_ptr<IoBackend> memory_io() override;
  std::optional<FileIdentity> file_identity(const std::string& path) override;
  std::string resolve_path(const std::string& path) override;
  // A file mapped with MAP_SHARED once its blocks are reserved (posix_fallocate); its byte locks are POSIX
  // advisory record locks (fcntl).
  EngineResult<std::shared_ptr<SharedMemory>> open_shared_memory(const std::string& path, std::size_t size) override;
  bool shared_memory_locked_elsewhere(const std::string& path, std::size_t size, std::uint32_t count) override;
  void remove_file(const std::string& path) override;
};

}  // namespace quorl::core
