// The file back end the SQL fuzz target opens its databases through: every path an input names (ATTACH
// of any text) lands in one scratch folder, so a fuzzing run writes nowhere else. A database path
// becomes a file of the folder named after the path's last component, cut to the characters
// [A-Za-z0-9_.] (every other one becomes '_', so no name an input gives ends as a log's does); the log
// and log index the engine names after a database go beside that database's file, and any other name is
// refused. Two paths with one last component name one file, as two links to it would.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sql/core/io/file_io.hpp"

namespace quorl::fuzz {

class ScratchIo final : public core::IoBackend {
 public:
  // requires: `folder` exists and holds nothing but what this back end puts there.
  explicit ScratchIo(std::string folder) : folder_(std::move(folder)) {}

  // The file of the folder that the database path `path` names.
  std::string database_file(const std::string& path) const;
  // Removes every file of the folder. requires: no database of this back end is open.
  void clear() const;

  core::WallClock current_time() override { return files_.current_time(); }
  EngineResult<std::shared_ptr<core::IoFile>> open_file(const std::string& path, int flags, bool direct) override;
  EngineStatus run_once() override { return files_.run_once(); }
  EngineResult<std::uint64_t> generate_random_number() override { return files_.generate_random_number(); }
  std::shared_ptr<core::IoBackend> memory_io() override { return files_.memory_io(); }
  std::optional<core::FileIdentity> file_identity(const std::string& path) override;
  EngineResult<std::shared_ptr<core::SharedMemory>> open_shared_memory(const std::string& path,
                                                                       std::size_t size) override;
  void remove_file(const std::string& path) override;

 private:
  // The file of the folder for a name the engine derives from a database path by `suffix`; none for
  // another name.
  std::optional<std::string> derived_file(const std::string& path, std::string_view suffix) const;

  std::string folder_;
  core::FileIo files_;
};

}  // namespace quorl::fuzz
