// VFS_MODULES: the process-wide list of virtual file-system records that extensions registered, by name,
// in registration order. Entries are never removed; the first registration of a name stays in force.
// Thread-safe (one mutex).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorl::core {

// Adds (name, record) unless the name is already present.
void add_vfs_module(std::string name, const void* vfs);
// A copy of the list.
std::vector<std::pair<std::string, const void*>> vfs_modules();

}  // namespace quorl::core
