// The interface between the parser driver and the generated rule actions: the stack entry, the view of a
// rule's right-hand side that an action reads (RuleFrame), and the values of the nonterminals that have no
// tree type of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/parser/ast/checks.hpp"
#include "sql/parser/ast/statement.hpp"
#include "sql/parser/errors.hpp"
#include "sql/parser/parser/parse_context.hpp"
#include "sql/parser/parser/parse_value.hpp"

namespace quorl::parser {

struct StackEntry {
  uint16_t state = 0;
  uint16_t major = 0;
  ParseValue value;
};

// Deepest expression tree the parser builds; deeper nesting is refused with an ordinary parse error so
// that the recursive walks over the tree (writers, equality, release) stay within the C stack.
inline constexpr uint32_t kMaxExprHeight = 1000;

// Values of nonterminals that pair two things.
struct WhereReturning {
  ExprBox where_clause;
  std::optional<std::vector<SelectColumn>> returning;
};
struct UpsertTail {
  std::unique_ptr<Upsert> upsert;
  std::optional<std::vector<SelectColumn>> returning;
};
using LikeOperator = std::pair<bool, PatternOperator>;
using ColumnNameWithType = std::pair<Name, std::optional<Type>>;
using GeneratedBody = std::pair<Expr, std::optional<Name>>;
using WhenThenList = std::vector<std::pair<Expr, Expr>>;

// Positions of a rule's right-hand side, from 0; the value built for the left-hand side goes into the
// entry of position 0 (for an empty rule, the entry just above the top).
class RuleFrame {
 public:
  RuleFrame(std::vector<StackEntry>& stack, size_t top, size_t nrhs, ParseContext& ctx)
      : stack_(stack), base_(top + 1 - nrhs), ctx_(ctx) {}

  template <class T>
  T take(size_t k) { return stack_[base_ + k].value.template take<T>(); }
  TokenValue token(size_t k) { return stack_[base_ + k].value.take_token(); }
  std::string text(size_t k) { return std::string(token(k).text()); }
  Name name_token(size_t k) { return Name(text(k)); }
  TokenKind kind(size_t k) const { return static_cast<TokenKind>(stack_[base_ + k].major); }

  template <class T>
  void set(T value) { stack_[base_].value = ParseValue::of<T>(std::move(value)); }
  // Stores an expression after checking the height of the tree it tops.
  std::optional<ParseFailure> set_expr(Expr e);
  void statement(ParsedStatement s) { ctx_.statement = std::move(s); }
  ParseContext& context() { return ctx_; }

 private:
  std::vector<StackEntry>& stack_;
  size_t base_;
  ParseContext& ctx_;
};

std::optional<ParseFailure> run_rule_action(int rule, RuleFrame& frame);

template <class T>
std::unique_ptr<T> boxed(T value) { return std::make_unique<T>(std::move(value)); }

// A column or table constraint takes the pending CONSTRAINT name, leaving none pending.
std::optional<NamedColumnConstraint> named_column(ParseContext& ctx, ColumnConstraint c);
std::optional<NamedTableConstraint> named_table(ParseContext& ctx, TableConstraint c);
// expr OP expr, the operator chosen by the kind of the token at position 1.
std::optional<ParseFailure> binary_rule(RuleFrame& frame);
// A function call from the positions of its parts; -1 for a part the rule does not have.
Expr function_call(RuleFrame& frame, int name, int distinctness, int args, int order_by, int tail);

}  // namespace quorl::parser
