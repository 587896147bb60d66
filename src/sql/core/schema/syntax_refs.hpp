// The syntax-tree types that schema objects hold. Expressions, SELECTs and trigger bodies are kept as
// shared, immutable trees: a schema object and every copy of it (a combined schema, a plan) read the same
// tree, so the schema never copies a tree.
#pragma once

#include <memory>
#include <vector>

#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

using parser::ResolveType;
using ExprRef = std::shared_ptr<const parser::Expr>;
using SelectRef = std::shared_ptr<const parser::Select>;
using TriggerCommandsRef = std::shared_ptr<const std::vector<parser::TriggerCommand>>;

// The conflict resolutions, named here for the schema's defaults.
namespace resolve {
inline constexpr ResolveType Rollback = ResolveType::Rollback;
inline constexpr ResolveType Abort = ResolveType::Abort;
inline constexpr ResolveType Fail = ResolveType::Fail;
inline constexpr ResolveType Ignore = ResolveType::Ignore;
inline constexpr ResolveType Replace = ResolveType::Replace;
}  // namespace resolve

// "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE" (the words of ON CONFLICT clauses).
inline const char* resolve_type_keyword(ResolveType r) noexcept { return parser::resolve_type_text(r); }
// "Rollback", "Abort" ... (diagnostic forms).
const char* resolve_type_debug(ResolveType r) noexcept;

}  // namespace quorl::core
