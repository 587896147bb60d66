#include "sql/core/translate/emitter/loop/virtual_table_filter.hpp"

#include "sql/core/translate/emitter/loop/virtual_table_constraints.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// The module's answer for the constraints (an empty answer when no extensions are registered); the
// ordering is offered only to the outermost loop.
EngineResult<VirtualIndexAnswer> best_index_answer(LoopNest& nest, const JoinedTable& t, const VirtualTable& vt,
                                                   std::size_t k,
                                                   const std::vector<VirtualIndexConstraint>& constraints) {
  std::vector<VirtualIndexOrderBy> ordering;
  const bool pass_order = k == 0 && nest.ordering.table == t.internal_id;
  if (pass_order) ordering = nest.ordering.list;
  std::optional<VirtualIndexAnswer> answer;
  if (nest.ctx.resolver.extensions) {
    MERIDRA_TRY(auto a, nest.ctx.resolver.extensions->best_index(vt, constraints, ordering));
    answer = std::move(a);
  }
  if (!answer) answer = VirtualIndexAnswer{};
  if (answer->order_by_consumed && pass_order && nest.ordering.has_order_by) nest.ctx.order_by_consumed = true;
  return std::move(*answer);
}

// The filter's arguments: `count` registers from `first_reg`.
struct FilterArguments {
  std::size_t count = 0;
  std::size_t first_reg = 0;
};

// Computes the values of the constraints the answer uses into the filter's argument registers; the terms
// the module enforces are consumed.
EngineResult<FilterArguments> emit_filter_arguments(
    LoopNest& nest, const JoinedTable& t, const VirtualTable& vt,
    const std::vector<VirtualIndexConstraint>& constraints, const VirtualIndexAnswer& answer) {
  ProgramBuilder& b = nest.b;
  std::size_t n = 0;
  for (std::size_t i = 0; i < constraints.size() && i < answer.usages.size(); ++i) {
    if (answer.usages[i].argv_index) ++n;
  }
  const std::size_t args = n ? b.alloc_registers(n) : b.next_free_register();
  for (std::size_t i = 0; i < constraints.size() && i < answer.usages.size(); ++i) {
    const VirtualIndexUsage& u = answer.usages[i];
    if (!u.argv_index) continue;
    const VirtualIndexConstraint& c = constraints[i];
    // A value the loop cannot compute yet, or an argument outside the filter's list, is the module's
    // error: evaluating it would read a table that is not positioned.
    if (!c.usable || *u.argv_index < 1 || *u.argv_index > n) {
      return Err{
          EngineError::parse("virtual table " + vt.name + ": the best-index answer uses a constraint it cannot")};
    }
    WhereTerm& term = nest.terms[c.term_ref / 2];
    const auto* bin = std::get_if<Expr::Binary>(&term.expr.v);
    if (!bin) continue;
    const Expr& value = (c.term_ref & 1) ? *bin->lhs : *bin->rhs;
    MERIDRA_CHECK(translate_expr(b, &nest.refs, value, args + *u.argv_index - 1, nest.ctx.resolver));
    // On the right of a LEFT JOIN the term must still reject the row of NULLs.
    if (u.omit && !t.is_outer_join_rhs()) term.consumed = true;
  }
  return FilterArguments{n, args};
}

}  // namespace

EngineStatus open_virtual_table_filter(LoopNest& nest, const JoinedTable& t, const VirtualTable& vt,
                                       std::size_t cursor, const TableLoopLabels& l) {
  ProgramBuilder& b = nest.b;
  const std::size_t k = join_position(nest.order, t.internal_id).value_or(nest.order.size());
  MERIDRA_TRY(auto constraints, virtual_table_constraints(nest, k));
  MERIDRA_TRY(VirtualIndexAnswer answer, best_index_answer(nest, t, vt, k, constraints));
  MERIDRA_TRY(FilterArguments args, emit_filter_arguments(nest, t, vt, constraints, answer));
  std::optional<std::size_t> idx_str;
  if (answer.idx_str) {
    idx_str = b.alloc_register();
    b.emit_insn(insn::String8{.value = *answer.idx_str, .dest = *idx_str});
  }
  b.emit_insn(insn::VFilter{.cursor_id = cursor,
                            .pc_if_empty = l.exit,
                            .arg_count = args.count,
                            .args_reg = args.first_reg,
                            .idx_str = idx_str,
                            .idx_num = static_cast<std::size_t>(static_cast<std::int64_t>(answer.idx_num))});
  b.resolve_label_checked(l.start);
  return Unit{};
}

}  // namespace quorl::core
