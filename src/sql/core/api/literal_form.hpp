// LiteralForm: an INSERT (or REPLACE) ... VALUES statement whose values are all literals, read as the same
// statement with a numbered parameter in place of each literal, and the literals' values. A script of
// many such statements differs only in its values: they share one translation, made from the form with
// parameters, and each runs it with its own values. The values are those the literals would give in the
// statement as written (a negative number is one literal, as translation folds it).
//
// Only this shape is taken: INSERT [OR ...] INTO name [(columns)] VALUES (literal, ...), ... with nothing
// after the rows but a ";"; NULL counts as a literal. A statement of any other shape (a parameter of its
// own, an expression, a SELECT, DEFAULT VALUES, an UPSERT, RETURNING), or one the tokenizer refuses, has
// no literal form and is prepared as written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/types/value.hpp"

namespace quorl {

struct LiteralForm {
  // The statement's tokens, one space apart, with ?1, ?2, ... in place of the literals: the same text for
  // every statement of the form.
  std::string parameterized;
  std::vector<core::Value> values;  // the literals' values, in order
};

// The first statement of `sql` in its literal form, or none.
std::optional<LiteralForm> literal_form(std::string_view sql);

}  // namespace quorl
