// The expression tree: one type for the parser, the binder, the planner and the SQL writers. Children are
// separate heap nodes so a node stays small; an optional child is a null pointer. The variant order of Expr
// (27), Literal (8) and Operator (23) is fixed: dispatch, equality and the writers rely on it.
// The parser never builds Column, RowId or Register (the engine does, while binding and generating code);
// only the PRAGMA value rule builds Name and Literal::Keyword.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sql/parser/ast/name.hpp"
#include "sql/parser/lexer/token_kind.hpp"

namespace quorl::parser {

struct Expr;
struct Select;
struct SortedColumn;
struct FunctionTail;
using ExprBox = std::unique_ptr<Expr>;
using ExprList = std::vector<Expr>;

enum class Operator : uint8_t {
  Add, And, ArrowRight, ArrowRightShift, BitwiseAnd, BitwiseOr, BitwiseNot, Concat, Equals, Divide, Greater,
  GreaterEquals, Is, IsNot, LeftShift, Less, LessEquals, Modulus, Multiply, NotEquals, Or, RightShift, Subtract,
};
enum class UnaryOperator : uint8_t { BitwiseNot, Negative, Not, Positive };
enum class PatternOperator : uint8_t { Glob, Like, Match, Regexp };
enum class Distinctness : uint8_t { Distinct, All };
enum class ResolveType : uint8_t { Rollback, Abort, Fail, Ignore, Replace };

Operator operator_from_token(TokenKind kind);
UnaryOperator unary_operator_from_token(TokenKind kind);
PatternOperator pattern_operator_from_token(TokenKind kind, std::string_view text);
const char* operator_text(Operator op);
const char* unary_operator_text(UnaryOperator op);
const char* pattern_operator_text(PatternOperator op);
const char* distinctness_text(Distinctness d);
const char* resolve_type_text(ResolveType r);

struct Literal {
  enum class Kind : uint8_t { Numeric, String, Blob, Keyword, Null, CurrentDate, CurrentTime, CurrentTimestamp };
  Kind kind;
  std::string text;  // Numeric, String (quotes included), Blob (hex digits), Keyword
  static Literal from_ctime_keyword(std::string_view text);
  std::string display() const;
};

struct TypeSize {
  ExprBox first;
  ExprBox second;  // null for the one-number form (MaxSize)
  bool is_max_size() const { return second == nullptr; }
};

struct Type {
  std::string name;  // the type's words as written, joined by single spaces
  std::optional<TypeSize> size;
};

struct Expr {
  struct Between { ExprBox lhs; bool negated; ExprBox start; ExprBox end; };
  struct Binary { ExprBox lhs; Operator op; ExprBox rhs; };
  struct Case { ExprBox base; std::vector<std::pair<Expr, Expr>> when_then_pairs; ExprBox else_expr; };
  struct Cast { ExprBox expr; std::optional<parser::Type> type_name; };
  struct Collate { ExprBox expr; std::string collation; };
  struct DoublyQualified { parser::Name schema; parser::Name table; parser::Name column; };
  struct Exists { std::unique_ptr<parser::Select> select; };
  struct FunctionCall {
    parser::Id name;
    std::optional<Distinctness> distinctness;
    std::optional<ExprList> args;
    std::optional<std::vector<SortedColumn>> order_by;
    std::unique_ptr<FunctionTail> filter_over;
  };
  struct FunctionCallStar { parser::Id name; std::unique_ptr<FunctionTail> filter_over; };
  struct Id { parser::Id id; };
  struct Column { std::optional<size_t> database; TableReferenceId table; size_t column; bool is_rowid_alias; };
  struct RowId { std::optional<size_t> database; TableReferenceId table; };
  struct InList { ExprBox lhs; bool negated; std::optional<ExprList> rhs; };
  struct InSelect { ExprBox lhs; bool negated; std::unique_ptr<parser::Select> rhs; };
  struct InTable { ExprBox lhs; bool negated; QualifiedName rhs; std::optional<ExprList> args; };
  struct IsNull { ExprBox expr; };
  struct Like { ExprBox lhs; bool negated; PatternOperator op; ExprBox rhs; ExprBox escape; };
  struct Literal { parser::Literal literal; };
  struct Name { parser::Name name; };
  struct NotNull { ExprBox expr; };
  struct Parenthesized { ExprList exprs; };
  struct Qualified { parser::Name table; parser::Name column; };
  struct Raise { ResolveType resolve; ExprBox message; };
  // A value held in a register. A trigger's NEW.c and OLD.c hold a column's value: they compare with the
  // column's affinity (its letter; 0: none) and collation (its name; empty: none, not even BINARY), as the
  // column does.
  struct Register {
    size_t reg;
    char affinity = 0;
    std::string collation;
  };
  struct Subquery { std::unique_ptr<parser::Select> select; };
  struct Unary { UnaryOperator op; ExprBox expr; };
  struct Variable { std::string text; };

  using Variant = std::variant<Between, Binary, Case, Cast, Collate, DoublyQualified, Exists, FunctionCall,
                               FunctionCallStar, Id, Column, RowId, InList, InSelect, InTable, IsNull, Like,
                               Literal, Name, NotNull, Parenthesized, Qualified, Raise, Register, Subquery, Unary,
                               Variable>;
  Variant v;
  // Height of the tree this node tops, kept by the parser to refuse trees too deep to walk safely.
  uint32_t height = 1;

  Expr();
  template <class T, class V = Variant> struct is_alternative;
  template <class T, class... Ts> struct is_alternative<T, std::variant<Ts...>>
      : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
  // A node from one of the variant's records, e.g. Expr{Expr::Binary{...}}.
  template <class T, class = std::enable_if_t<is_alternative<std::decay_t<T>>::value>>
  Expr(T&& alt) : v(std::forward<T>(alt)) {}
  // The default constructor, these three and the builders below are defined in expr_nodes.cpp, above
  // select.hpp, where the Select an expression may hold is complete.
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();

  template <class T> bool is() const { return std::holds_alternative<T>(v); }
  template <class T> T& as() { return std::get<T>(v); }
  template <class T> const T& as() const { return std::get<T>(v); }

  // Constructors used by the grammar actions.
  static Expr parenthesized(Expr e);
  static Expr id(std::string text);
  static Expr json_arrow(Expr lhs, std::string_view op_text, Expr rhs);
  static Expr cast(Expr e, std::optional<parser::Type> type);
  static Expr like(Expr lhs, bool negated, PatternOperator op, Expr rhs, std::optional<Expr> escape);
  static Expr unary(UnaryOperator op, Expr e);
  static Expr binary(Expr lhs, TokenKind op, Expr rhs);
  static Expr between(Expr lhs, bool negated, Expr start, Expr end);
  static Expr collate(Expr e, std::string collation);
  static Expr in_list(Expr lhs, bool negated, std::optional<ExprList> rhs);
  static Expr in_table(Expr lhs, bool negated, QualifiedName rhs, std::optional<ExprList> args);
  static Expr null_test(Expr e, TokenKind kind);
  static Expr in_select(Expr lhs, bool negated, std::unique_ptr<parser::Select> rhs);
  static Expr subquery(std::unique_ptr<parser::Select> select);
  static Expr literal(parser::Literal::Kind kind, std::string text = {});

  // Display form: the canonical SQL text of the expression.
  std::string display() const;
};

ExprBox box(Expr e);

}  // namespace quorl::parser
