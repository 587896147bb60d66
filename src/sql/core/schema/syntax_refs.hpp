// The syntax-tree types that schema objects hold. Expressions, SELECTs and trigger bodies are kept as
// shared, immutable trees: a schema object and every copy of it (a combined schema, a plan) read the same
// tree, and the schema never needs the tree's definition to be copied or destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quorl::parser {
struct Expr;
struct Select;
struct TriggerCommand;
enum class ResolveType : std::uint8_t;  // Rollback, Abort, Fail, Ignore, Replace
}  // namespace quorl::parser

namespace quorl::core {

using parser::ResolveType;
using ExprRef = std::shared_ptr<const parser::Expr>;
using SelectRef = std::shared_ptr<const parser::Select>;
using TriggerCommandsRef = std::shared_ptr<const std::vector<parser::TriggerCommand>>;

// The conflict resolutions in the syntax tree's order.
namespace resolve {
inline constexpr ResolveType Rollback = static_cast<ResolveType>(0);
inline constexpr ResolveType Abort = static_cast<ResolveType>(1);
inline constexpr ResolveType Fail = static_cast<ResolveType>(2);
inline constexpr ResolveType Ignore = static_cast<ResolveType>(3);
inline constexpr ResolveType Replace = static_cast<ResolveType>(4);
}  // namespace resolve

// "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE" (the words of ON CONFLICT clauses).
const char* resolve_type_keyword(ResolveType r) noexcept;
// "Rollback", "Abort" ... (diagnostic forms).
const char* resolve_type_debug(ResolveType r) noexcept;

}  // namespace quorl::core
