/*
 * Redirects the paths a database engine asks for into one folder and hands the calls on to the
 * ordinary file back end. database_file maps a path to a file name there; derived_file takes off a
 * log or log index suffix, maps the rest the same way and puts the suffix back. In open_file the
 * direct flag decides which of the two applies.
 */
#include "scratch_io.hpp"

#include <filesystem>
#include <string_view>

namespace quorl::fuzz {

namespace {

constexpr std::size_t kMaxName = 48;
constexpr std::string_view kLog = "-wal";
constexpr std::string_view kLogIndex = "-wal-index";

// Leaving out '-' keeps databases and logs apart: a database path "x-wal" becomes "db_x_wal",
// while the log of "x" is "db_x-wal".
bool kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

EngineError refused(const std::string& path) {
  return EngineError(EngineError::Kind::InvalidArgument, "the fuzz target opens no such file: " + path);
}

}  // namespace

std::string ScratchIo::database_file(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  // The prefix keeps "", "." and ".." from naming the folder or its parent.
  std::string name = "db_";
  for (char c : last.substr(0, kMaxName)) name += kept(c) ? c : '_';
  return folder_ + "/" + name;
}

std::optional<std::string> ScratchIo::derived_file(const std::string& path, std::string_view suffix) const {
  if (path.size() < suffix.size() || std::string_view(path).substr(path.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  // The suffix comes off before the mapping, which would turn its '-' into '_' or cut it away
  // after kMaxName characters: "/tmp/a b.db-wal" gives "db_a_b.db-wal" in the folder.
  return database_file(path.substr(0, path.size() - suffix.size())) + std::string(suffix);
}

void ScratchIo::clear() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
    std::filesystem::remove(entry.path(), ignored);
  }
}

EngineResult<std::shared_ptr<core::IoFile>> ScratchIo::open_file(const std::string& path, int flags, bool direct) {
  // The engine opens a database file directly and its log through the page cache.
  if (direct) return files_.open_file(database_file(path), flags, direct);
  const std::optional<std::string> log = derived_file(path, kLog);
  if (!log) return meridra::common::Err{refused(path)};
  return files_.open_file(*log, flags, direct);
}

std::optional<core::FileIdentity> ScratchIo::file_identity(const std::string& path) {
  return files_.file_identity(database_file(path));
}

EngineResult<std::shared_ptr<core::SharedMemory>> ScratchIo::open_shared_memory(const std::string& path,
                                                                               std::size_t size) {
  const std::optional<std::string> index = derived_file(path, kLogIndex);
  if (!index) return meridra::common::Err{refused(path)};
  return files_.open_shared_memory(*index, size);
}

void ScratchIo::remove_file(const std::string& path) {
  // A path without the log suffix is passed over silently, so no database file is removed through
  // here.
  if (const std::optional<std::string> log = derived_file(path, kLog)) files_.remove_file(*log);
}

}  // namespace quorl::fuzz
