// Function resolution for code generation: a built-in function by name and argument count, else the
// extension function registered under exactly that name; and whether an expression's value cannot
// depend on a row, a parameter or the moment of execution (its code may then run once per execution).
// Thread-safety: the connection's registry is read on the translating thread alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "sql/core/functions/func.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// `name` is already normalised for the built-ins; the extension registry is searched with `written`.
std::optional<Func> lookup_function(const ExtensionLookup* extensions, std::string_view name, std::string_view written,
                                    std::size_t arg_count);

bool is_constant_expr(const parser::Expr& e, const ExtensionLookup* extensions);

}  // namespace quorl::core
