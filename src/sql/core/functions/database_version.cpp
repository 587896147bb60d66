/*
 * Holds one process-wide text that the first call sets; readers get a view of it, which relies on
 * the text never changing again.
 */
#include "sql/core/functions/database_version.hpp"

#include <atomic>
#include <mutex>

namespace quorl::core {

namespace {

std::once_flag g_once;
std::string g_version;                // written once, under g_once
std::atomic<bool> g_version_set{false};  // published after the write

}  // namespace

bool set_database_version_once(std::string digits) {
  bool set_here = false;
  std::call_once(g_once, [&] {
    g_version = std::move(digits);
    g_version_set.store(true, std::memory_order_release);
    set_here = true;
  });
  return set_here;
}

std::optional<std::string_view> database_version() noexcept {
  // Pairs with the release store, so a reader that sees true also sees the fully written string.
  if (!g_version_set.load(std::memory_order_acquire)) return std::nullopt;
  return std::string_view(g_version);
}

}  // namespace quorl::core
