// Carrying out the setting actions of a PRAGMA program (see connection_setting.hpp) once its transaction
// has begun: the write, then the read into the action's register.
#pragma once

#include <cstdint>

#include "sql/core/error.hpp"
#include "sql/core/vdbe/connection_setting.hpp"

namespace quorl::core {
class Pager;
}

namespace quorl::core::vdbe {

class ConnectionState;
class ProgramState;

// Upper bound of the page cache's capacity in pages, whatever size is asked for.
inline constexpr std::int64_t kMaxCachePages = std::int64_t{1} << 20;

// Carries out one action on the connection and the main database's pager.
EngineStatus run_setting_action(const SettingAction& action, ConnectionState& connection, Pager& pager,
                                ProgramState& state);

}  // namespace quorl::core::vdbe
