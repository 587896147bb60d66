/*
 * Turns environment variables into an ordered list of directories and probes them for a grid file,
 * the first match winning. Both lookups go through the same search, so they agree on what counts
 * as found. The writable directory joins the list last and only if no earlier entry is the same
 * path.
 */
#include "grids/search_path.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace meridra::grids {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so the callers go on to their next choice.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// Component-wise equality: redundant separators, a trailing separator and "." components make no
// difference; letter case does.
bool same_path(const std::string& a, const std::string& b) {
  // "a//b/./c/" becomes a, b, c. A ".." stays a component, so "a/../b" differs from "b".
  auto norm = [](const std::string& p) {
    std::vector<std::string> parts;
    fs::path path(p);
    for (const auto& c : path) {
      const std::string s = c.string();
      if (s.empty() || s == ".") continue;
      parts.push_back(s);
    }
    return parts;
  };
  return norm(a) == norm(b);
}

void append_unique(std::vector<std::string>& list, const std::string& p) {
  for (const auto& q : list) {
    if (same_path(q, p)) return;
  }
  list.push_back(p);
}

// A host path list: ":"-separated on POSIX systems.
std::vector<std::string> split_path_list(const std::string& value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // After the last piece `start` is size + 1, which ends the loop. Empty pieces are dropped:
  // "a::b" gives a and b.
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    if (end > start) out.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> user_writable_directory() {
  for (const char* name : {"PROJ_USER_WRITABLE_DIRECTORY", "PROJ_DATA", "PROJ_LIB"}) {
    if (auto v = env(name)) return v;
  }
  auto base = env("LOCALAPPDATA");
  if (!base) base = env("USERPROFILE");
  if (!base) return std::nullopt;
  return (fs::path(*base) / "proj").string();
}

std::vector<std::string> grid_search_paths() {
  std::vector<std::string> out;
  for (const char* name : {"PROJ_DATA", "PROJ_LIB"}) {
    if (auto v = env(name)) {
      for (const auto& p : split_path_list(*v)) append_unique(out, p);
    }
  }
  if (auto u = user_writable_directory()) append_unique(out, *u);
  return out;
}

std::optional<std::string> find_grid_file(const std::string& name) {
  if (name.empty()) return std::nullopt;
  for (const auto& dir : grid_search_paths()) {
    const fs::path full = fs::path(dir) / name;  // an absolute name replaces the directory
    // With an error code instead of an exception, a directory that cannot be examined is passed
    // over and the search goes on.
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) return full.string();
  }
  return std::nullopt;
}

bool grid_file_exists(const std::string& name) { return find_grid_file(name).has_value(); }

}  // namespace meridra::grids
