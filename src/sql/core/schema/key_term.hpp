// A term of an index's column list or of a PRIMARY KEY / UNIQUE constraint: the column it names, and the
// collation a COLLATE gives the key there (`b COLLATE NOCASE`), which orders the index and decides which
// keys are equal, whatever the table column declares.
#pragma once

#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

struct KeyTerm {
  const parser::Expr* column;          // the term without its COLLATE
  std::optional<Collation> collation;  // the outermost COLLATE's, none without one
};

// The term split; ParseError "no such collation sequence: {}" for an unknown collation.
EngineResult<KeyTerm> split_key_term(const parser::Expr& term);

}  // namespace quorl::core
