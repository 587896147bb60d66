// Connection settings that PRAGMA statements read and change: the page cache size, the synchronous mode,
// the auto-vacuum mode and the page size. A PRAGMA program carries its setting actions, which run when the
// program's transaction has begun (Transaction, see execute/setting_action.hpp), so a setting changes when
// the statement runs and every time it runs, never merely because it was prepared, and a read gives the
// value of that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorl::core::vdbe {

enum class ConnectionSetting : std::uint8_t {
  CacheSize,    // signed: pages when positive, KiB when negative (stored as given)
  Synchronous,  // 0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA
  AutoVacuum,   // 0 none, 1 full, 2 incremental
  PageSize,     // read only
};

struct SettingAction {
  ConnectionSetting setting = ConnectionSetting::CacheSize;
  std::optional<std::int64_t> write;     // the new value
  std::optional<std::size_t> read_into;  // the register that receives the value (after any write)
};

}  // namespace quorl::core::vdbe
