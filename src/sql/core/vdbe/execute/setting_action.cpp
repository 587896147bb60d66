#include "sql/core/vdbe/execute/setting_action.hpp"

#include <algorithm>
#include <mutex>

#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core::vdbe {

namespace {

using meridra::common::Unit;

// Takes the header lock itself, and std::mutex is not recursive, so a caller must not already hold
// it.
std::uint32_t page_size_of(Pager& pager) {
  std::lock_guard<std::mutex> lock(pager.header().lock);
  return pager.header().page_size_bytes();
}

// The capacity in pages of a cache_size setting: pages when positive, KiB when negative.
std::int64_t cache_pages(std::int64_t setting, std::uint32_t page_size) {
  if (setting >= 0) return setting;
  // In 64 bits, negating the smallest value or multiplying by 1024 could overflow. With -2000 and
  // pages of 4096 bytes this gives 2048000 bytes, or 500 pages.
  const __int128 bytes = -static_cast<__int128>(setting) * 1024;
  const __int128 pages = bytes / page_size;
  return pages > kMaxCachePages ? kMaxCachePages : static_cast<std::int64_t>(pages);
}

EngineStatus write_setting(ConnectionSetting setting, std::int64_t value, ConnectionState& conn, Pager& pager) {
  switch (setting) {
    case ConnectionSetting::CacheSize: {
      const std::int64_t pages = cache_pages(value, page_size_of(pager));
      // The connection keeps the setting in the form given: -2000 stays -2000 while the cache gets
      // 500 pages. A setting that comes to fewer than 10 pages is stored as 10.
      conn.set_cache_size(pages < 10 ? 10 : static_cast<std::int32_t>(value));
      pager.page_cache().resize(static_cast<std::size_t>(std::clamp<std::int64_t>(pages, 10, kMaxCachePages)));
      return Unit{};
    }
    case ConnectionSetting::Synchronous:
      pager.set_synchronous(static_cast<std::uint8_t>(value));
      return Unit{};
    case ConnectionSetting::AutoVacuum: {
      {
        std::lock_guard<std::mutex> lock(pager.header().lock);
        DatabaseHeader& h = pager.header();
        const bool on = h.vacuum_mode_largest_root_page != 0;
        const bool want = value != 0;
        // The pointer map is there from the first page after page 1 or not at all: once the database has
        // such a page, auto-vacuum can no longer be turned on or off, and the request changes nothing.
        // Between full and incremental it can always change.
        if (on != want && h.database_size > 1) return Unit{};
        // A nonzero root page is what marks auto-vacuum as on, so turning it on stores 1, and a
        // value already there is kept.
        const std::uint32_t largest = !want ? 0 : on ? h.vacuum_mode_largest_root_page : 1;
        const std::uint32_t incremental = value == 2 ? 1 : 0;
        if (largest == h.vacuum_mode_largest_root_page && incremental == h.incremental_vacuum_enabled) return Unit{};
        h.vacuum_mode_largest_root_page = largest;
        h.incremental_vacuum_enabled = incremental;
      }
      // The block above has ended, so the header lock is free again before the write.
      return pager.write_database_header();
    }
    // A page size request succeeds without changing anything.
    case ConnectionSetting::PageSize: return Unit{};
  }
  return Unit{};
}

std::int64_t read_setting(ConnectionSetting setting, ConnectionState& conn, Pager& pager) {
  switch (setting) {
    case ConnectionSetting::CacheSize: return conn.cache_size();
    case ConnectionSetting::Synchronous: return pager.synchronous();
    case ConnectionSetting::AutoVacuum: {
      std::lock_guard<std::mutex> lock(pager.header().lock);
      switch (pager.auto_vacuum_mode()) {
        case AutoVacuumMode::None: return 0;
        case AutoVacuumMode::Full: return 1;
        case AutoVacuumMode::Incremental: return 2;
      }
      return 0;
    }
    case ConnectionSetting::PageSize: return page_size_of(pager);
  }
  return 0;
}

}  // namespace

EngineStatus run_setting_action(const SettingAction& action, ConnectionState& connection, Pager& pager,
                                ProgramState& state) {
  // A failed write returns here and leaves the register untouched.
  if (action.write) MERIDRA_CHECK(write_setting(action.setting, *action.write, connection, pager));
  if (action.read_into) state.set(*action.read_into, Value::integer(read_setting(action.setting, connection, pager)));
  return Unit{};
}

}  // namespace quorl::core::vdbe
