// The expression translator as the emitters of single operators see it. An operator's operands are
// expressions of any kind, so an emitter that stands under the translator (a pattern match, an IN list's
// lookup) is handed the translator by its caller rather than including it.
#pragma once

#include <cstddef>
#include <functional>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// Translates a subexpression into a register (the caller's translator).
using SubTranslate = std::function<EngineResult<std::size_t>(const Expr&, std::size_t)>;

}  // namespace quorl::core
