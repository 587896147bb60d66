// LIMIT and OFFSET set-up, once per query before any cursor opens: the LIMIT countdown, the OFFSET
// countdown, and their sum for OffsetLimit. A NULL LIMIT means no limit, a NULL OFFSET none; a LIMIT that
// evaluates to 0 jumps over the whole query.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

EngineStatus emit_limit_offset(ProgramBuilder& b, EmitContext& ctx, std::optional<std::int64_t> limit,
                               std::optional<std::int64_t> offset, const Expr* limit_expr, const Expr* offset_expr);

}  // namespace quorl::core
