// Where grid files are looked for: the directories named by PROJ_DATA and PROJ_LIB (":"-separated path
// lists), closed by the user-writable directory. Rebuilt from the environment at every call: nothing is
// cached, so a change of the environment takes effect at the next lookup.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace meridra::grids {

// PROJ_USER_WRITABLE_DIRECTORY, else PROJ_DATA, else PROJ_LIB, taken whole; else LOCALAPPDATA (or
// USERPROFILE) joined with "proj".
std::optional<std::string> user_writable_directory();

// The search directories in order, without duplicates (paths compared component by component).
std::vector<std::string> grid_search_paths();

// True when some search directory holds a regular file (links followed) of that name; an absolute name
// is tested as it is.
bool grid_file_exists(const std::string& name);

// The full path of the first match of grid_file_exists, if any.
std::optional<std::string> find_grid_file(const std::string& name);

}  // namespace meridra::grids
