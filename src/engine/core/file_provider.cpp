/*
 * Looks up file contents by exact name, returning a copy of the bytes or nothing.
 */
#include "engine/core/file_provider.hpp"

namespace meridra::engine {

std::optional<FileBytes> FileMap::get(std::string_view name) const {
  if (files_.empty()) return std::nullopt;
  auto it = files_.find(std::string(name));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

}  // namespace meridra::engine
