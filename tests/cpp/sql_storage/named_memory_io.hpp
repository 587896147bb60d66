// An in-memory back end whose files have names: opening a path again gives the same file, so a
// database and its log can be closed and opened again from the bytes that were written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/io/memory.hpp"

namespace quorl::core {

class NamedMemoryIo final : public IoBackend {
 public:
  WallClock current_time() override { return {0, 0}; }
  EngineResult<std::shared_ptr<IoFile>> open_file(const std::string& path, int, bool) override {
    auto& file = files_[path];
    if (!file) file = std::make_shared<MemoryFile>();
    return std::shared_ptr<IoFile>(file);
  }
  EngineStatus run_once() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> generate_random_number() override { return ++n_ * 0x9E3779B97F4A7C15ull; }
  std::shared_ptr<IoBackend> memory_io() override { return std::make_shared<MemoryIo>(); }

  // The whole file at `path` (empty when it was never opened).
  std::vector<std::uint8_t> bytes(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    std::vector<std::uint8_t> b(*it->second->size());
    (void)it->second->pread(0, b);
    return b;
  }

 private:
  std::map<std::string, std::shared_ptr<MemoryFile>> files_;
  std::uint64_t n_ = 0;
};

}  // namespace quorl::core
