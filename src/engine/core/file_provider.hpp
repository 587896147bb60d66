// A source of file bytes by name. Grid and model readers ask it first and fall back to their own search
// when it answers nothing. The engine's own provider, FileMap, is created empty for each compilation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace meridra::engine {

using FileBytes = std::vector<std::uint8_t>;

class FileProvider {
 public:
  virtual ~FileProvider() = default;
  virtual std::optional<FileBytes> get(std::string_view name) const = 0;
};

// Exact-name map of file contents. Reads are thread-safe; adding needs outside synchronisation.
class FileMap final : public FileProvider {
 public:
  void add(std::string name, FileBytes bytes) { files_[std::move(name)] = std::move(bytes); }
  std::optional<FileBytes> get(std::string_view name) const override;

 private:
  std::unordered_map<std::string, FileBytes> files_;
};

}  // namespace meridra::engine
