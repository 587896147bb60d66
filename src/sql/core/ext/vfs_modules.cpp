/*
 * Keeps one mutex-guarded list for the whole process, made on first use and searched before each
 * insert, so a repeated name changes nothing.
 */
#include "sql/core/ext/vfs_modules.hpp"

#include <mutex>

namespace quorl::core {

namespace {

struct VfsList {
  std::mutex mutex;
  std::vector<std::pair<std::string, const void*>> entries;
};

VfsList& vfs_list() {
  static VfsList list;
  return list;
}

}  // namespace

void add_vfs_module(std::string name, const void* vfs) {
  VfsList& list = vfs_list();
  std::lock_guard lock(list.mutex);
  for (const auto& entry : list.entries) {
    if (entry.first == name) return;
  }
  list.entries.emplace_back(std::move(name), vfs);
}

std::vector<std::pair<std::string, const void*>> vfs_modules() {
  VfsList& list = vfs_list();
  std::lock_guard lock(list.mutex);
  // Copied while the lock is still held; the copy shares the record pointers, not the records.
  return list.entries;
}

}  // namespace quorl::core
