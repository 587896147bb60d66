// The statement-wide inputs every planner of one statement shares: the schema names resolve against, the
// connection's extension registry (may be null), and the statement's table-reference counter.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"

namespace quorl::core {

struct PlanningContext {
  const Schema& schema;
  const ExtensionLookup* extensions;
  TableReferenceCounter& counter;
};

}  // namespace quorl::core
