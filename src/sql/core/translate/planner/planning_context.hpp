// The statement-wide inputs every planner of one statement shares: the schema names resolve against, the
// connection's extension registry (may be null), and the statement's table-reference counter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"

namespace quorl::core {

struct PlanningContext {
  const Schema& schema;
  const ExtensionLookup* extensions;
  TableReferenceCounter& counter;
  // The common table expressions in scope: those of every WITH clause around the SELECT being planned
  // (and of a WITH clause before the CTE being defined), the latest first. A view's body sees none.
  std::shared_ptr<const CteScope> ctes = nullptr;
  // While a CTE's body is planned: a reference to another CTE shares that definition's plan, since the
  // body is only ever read through a deep copy made where the CTE itself is named.
  bool defining_cte = false;
  // While the text of a view stored in main or an attached database is planned: that database, whose
  // objects alone its unqualified names reach (stored_text_names.hpp). None for a statement's own text and
  // a TEMP object's, whose names search the databases.
  std::optional<std::uint32_t> stored_text_database = std::nullopt;
};

// Sets the context's CTE scope for the lifetime of the guard and puts the earlier one back after.
class CteScopeGuard {
 public:
  CteScopeGuard(PlanningContext& ctx, std::shared_ptr<const CteScope> scope, bool defining)
      : ctx_(ctx), scope_(std::move(ctx.ctes)), defining_(ctx.defining_cte) {
    ctx.ctes = std::move(scope);
    ctx.defining_cte = defining;
  }
  ~CteScopeGuard() {
    ctx_.ctes = std::move(scope_);
    ctx_.defining_cte = defining_;
  }
  CteScopeGuard(const CteScopeGuard&) = delete;
  CteScopeGuard& operator=(const CteScopeGuard&) = delete;

 private:
  PlanningContext& ctx_;
  std::shared_ptr<const CteScope> scope_;
  bool defining_;
};

}  // namespace quorl::core
