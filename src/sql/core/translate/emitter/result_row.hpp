// The one road of a finished row, whoever produced it: the OFFSET skip, the result columns into
// consecutive registers, the DISTINCT check, delivery to the plan's destination (result row, coroutine
// yield, ephemeral index, sorter) and the LIMIT countdown. Also the rows of a VALUES list.
#pragma once

#include <cstddef>
#include <optional>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

void emit_offset_skip(ProgramBuilder& b, const SelectPlan& plan, BranchOffset skip,
                      std::optional<std::size_t> reg_offset);

struct ResultRowTargets {
  std::optional<BranchOffset> limit_label;
  std::optional<BranchOffset> offset_label;
  bool plain_once = false;  // only the columns with aggregates are computed here
};

EngineStatus emit_result_row(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan, ResultRowTargets targets,
                             std::size_t result_start);

EngineStatus emit_result_row_and_limit(ProgramBuilder& b, const SelectPlan& plan, std::size_t result_start,
                                       const std::optional<LimitCtx>& limit_ctx,
                                       std::optional<BranchOffset> limit_label);

// Jumps to the context's label_on_conflict when the registers' record is in its index, else adds it.
void emit_skip_if_seen(ProgramBuilder& b, const DistinctCtx& ctx, std::size_t count, std::size_t start);

EngineResult<std::size_t> emit_values(ProgramBuilder& b, SelectPlan& plan, const ExprEnv& env);

}  // namespace quorl::core
