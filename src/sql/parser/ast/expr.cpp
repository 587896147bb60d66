#include "sql/parser/ast/expr.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

Expr::Expr() : v(Literal{parser::Literal{parser::Literal::Kind::Null, {}}}) {}
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

ExprBox box(Expr e) { return std::make_unique<Expr>(std::move(e)); }

namespace {
[[noreturn]] void unreachable() {
  meridra::common::invariant_failed("internal error: entered unreachable code", __FILE__, __LINE__);
}

}  // namespace

Operator operator_from_token(TokenKind kind) {
  using K = TokenKind;
  switch (kind) {
    case K::PLUS: return Operator::Add;
    case K::AND: return Operator::And;
    case K::BIT_AND: return Operator::BitwiseAnd;
    case K::BIT_OR: return Operator::BitwiseOr;
    case K::BIT_NOT: return Operator::BitwiseNot;
    case K::CONCAT: return Operator::Concat;
    case K::EQUALS: return Operator::Equals;
    case K::SLASH: return Operator::Divide;
    case K::GREATER_THAN: return Operator::Greater;
    case K::GREATER_EQUAL: return Operator::GreaterEquals;
    case K::IS: return Operator::Is;
    case K::NOT: return Operator::IsNot;
    case K::SHIFT_LEFT: return Operator::LeftShift;
    case K::LESS_THAN: return Operator::Less;
    case K::LESS_EQUAL: return Operator::LessEquals;
    case K::PERCENT: return Operator::Modulus;
    case K::STAR: return Operator::Multiply;
    case K::NOT_EQUALS: return Operator::NotEquals;
    case K::OR: return Operator::Or;
    case K::SHIFT_RIGHT: return Operator::RightShift;
    case K::MINUS: return Operator::Subtract;
    default: unreachable();
  }
}

UnaryOperator unary_operator_from_token(TokenKind kind) {
  switch (kind) {
    case TokenKind::NOT: return UnaryOperator::Not;
    case TokenKind::PLUS: return UnaryOperator::Positive;
    case TokenKind::MINUS: return UnaryOperator::Negative;
    case TokenKind::BIT_NOT: return UnaryOperator::BitwiseNot;
    default: unreachable();
  }
}

PatternOperator pattern_operator_from_token(TokenKind kind, std::string_view text) {
  if (kind == TokenKind::MATCH) return PatternOperator::Match;
  MERIDRA_INVARIANT(kind == TokenKind::LIKE_FAMILY, "internal error: entered unreachable code");
  if (equals_ignore_ascii_case(text, "glob")) return PatternOperator::Glob;
  if (equals_ignore_ascii_case(text, "like")) return PatternOperator::Like;
  if (equals_ignore_ascii_case(text, "regexp")) return PatternOperator::Regexp;
  unreachable();
}

const char* operator_text(Operator op) {
  static const char* const texts[] = {"+", "AND", "->", "->>", "&", "|", "~", "||", "=", "/", ">", ">=",
                                      "IS", "IS NOT", "<<", "<", "<=", "%", "*", "!=", "OR", ">>", "-"};
  return texts[static_cast<int>(op)];
}
const char* unary_operator_text(UnaryOperator op) {
  static const char* const texts[] = {"~", "-", "NOT", "+"};
  return texts[static_cast<int>(op)];
}
const char* pattern_operator_text(PatternOperator op) {
  static const char* const texts[] = {"GLOB", "LIKE", "MATCH", "REGEXP"};
  return texts[static_cast<int>(op)];
}
const char* distinctness_text(Distinctness d) { return d == Distinctness::Distinct ? "DISTINCT" : "ALL"; }
const char* resolve_type_text(ResolveType r) {
  static const char* const texts[] = {"ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"};
  return texts[static_cast<int>(r)];
}

Literal Literal::from_ctime_keyword(std::string_view text) {
  if (equals_ignore_ascii_case(text, "current_date")) return Literal{Kind::CurrentDate, {}};
  if (equals_ignore_ascii_case(text, "current_time")) return Literal{Kind::CurrentTime, {}};
  if (equals_ignore_ascii_case(text, "current_timestamp")) return Literal{Kind::CurrentTimestamp, {}};
  unreachable();
}

std::string Literal::display() const {
  switch (kind) {
    case Kind::Numeric:
    case Kind::String:
    case Kind::Keyword: return text;
    case Kind::Blob: return "x'" + text + "'";
    case Kind::Null: return "NULL";
    case Kind::CurrentDate: return "CURRENT_DATE";
    case Kind::CurrentTime: return "CURRENT_TIME";
    case Kind::CurrentTimestamp: return "CURRENT_TIMESTAMP";
  }
  return text;
}

Expr Expr::parenthesized(Expr e) {
  ExprList list;
  list.push_back(std::move(e));
  return Expr{Parenthesized{std::move(list)}};
}
Expr Expr::id(std::string text) { return Expr{Id{parser::Id(std::move(text))}}; }
Expr Expr::json_arrow(Expr lhs, std::string_view op_text, Expr rhs) {
  Operator op = op_text == "->>" ? Operator::ArrowRightShift : Operator::ArrowRight;
  return Expr{Binary{box(std::move(lhs)), op, box(std::move(rhs))}};
}
Expr Expr::cast(Expr e, std::optional<parser::Type> type) { return Expr{Cast{box(std::move(e)), std::move(type)}}; }
Expr Expr::like(Expr lhs, bool negated, PatternOperator op, Expr rhs, std::optional<Expr> escape) {
  return Expr{Like{box(std::move(lhs)), negated, op, box(std::move(rhs)),
                   escape ? box(std::move(*escape)) : nullptr}};
}
Expr Expr::unary(UnaryOperator op, Expr e) { return Expr{Unary{op, box(std::move(e))}}; }
Expr Expr::binary(Expr lhs, TokenKind op, Expr rhs) {
  return Expr{Binary{box(std::move(lhs)), operator_from_token(op), box(std::move(rhs))}};
}
Expr Expr::between(Expr lhs, bool negated, Expr start, Expr end) {
  return Expr{Between{box(std::move(lhs)), negated, box(std::move(start)), box(std::move(end))}};
}
Expr Expr::collate(Expr e, std::string collation) { return Expr{Collate{box(std::move(e)), std::move(collation)}}; }
Expr Expr::in_list(Expr lhs, bool negated, std::optional<ExprList> rhs) {
  return Expr{InList{box(std::move(lhs)), negated, std::move(rhs)}};
}
Expr Expr::in_table(Expr lhs, bool negated, QualifiedName rhs, std::optional<ExprList> args) {
  return Expr{InTable{box(std::move(lhs)), negated, std::move(rhs), std::move(args)}};
}
Expr Expr::null_test(Expr e, TokenKind kind) {
  if (kind == TokenKind::ISNULL) return Expr{IsNull{box(std::move(e))}};
  MERIDRA_INVARIANT(kind == TokenKind::NOTNULL, "internal error: entered unreachable code");
  return Expr{NotNull{box(std::move(e))}};
}
Expr Expr::in_select(Expr lhs, bool negated, std::unique_ptr<parser::Select> rhs) {
  return Expr{InSelect{box(std::move(lhs)), negated, std::move(rhs)}};
}
Expr Expr::subquery(std::unique_ptr<parser::Select> select) { return Expr{Subquery{std::move(select)}}; }
Expr Expr::literal(parser::Literal::Kind kind, std::string text) {
  return Expr{Literal{parser::Literal{kind, std::move(text)}}};
}

namespace {
struct Height {
  uint32_t h = 0;
  void add(const Expr& e) { h = std::max(h, e.height); }
  void add(const ExprBox& e) { if (e) add(*e); }
  void add(const ExprList& l) { for (auto& e : l) add(e); }
  template <class T> void add(const std::optional<T>& o) { if (o) add(*o); }
  void add(const parser::Select& s) { h = std::max(h, select_height(s)); }
  void add(const std::unique_ptr<parser::Select>& s) { if (s) add(*s); }
  void add(const std::vector<SortedColumn>& l) { for (auto& c : l) add(c.expr); }
  void add(const Window& w) {
    add(w.partition_by);
    add(w.order_by);
    if (w.frame_clause) {
      add(w.frame_clause->start.expr);
      if (w.frame_clause->end) add(w.frame_clause->end->expr);
    }
  }
  void add(const FunctionTail& t) {
    add(t.filter_clause);
    if (t.over_clause && !t.over_clause->is_name()) add(std::get<Window>(t.over_clause->v));
  }
  void add(const std::unique_ptr<FunctionTail>& t) { if (t) add(*t); }
  void add(const parser::Type& t) { if (t.size) { add(t.size->first); add(t.size->second); } }
  void add(const TableSource& t);
  void add(const FromClause& f) {
    if (f.select) add(*f.select);
    if (f.joins)
      for (auto& j : *f.joins) {
        add(j.table);
        if (j.constraint && j.constraint->is_on()) add(std::get<Expr>(j.constraint->v));
      }
  }
  void add(const SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<ExprList>>(&c.v)) {
      for (auto& r : *rows) add(r);
      return;
    }
    auto& in = *std::get<std::unique_ptr<SelectInner>>(c.v);
    for (auto& col : in.columns)
      if (auto* ec = std::get_if<SelectColumn::ExprColumn>(&col.v)) add(ec->expr);
    add(in.from);
    add(in.where_clause);
    if (in.group_by) { add(in.group_by->exprs); add(in.group_by->having); }
    if (in.window_clause) for (auto& w : *in.window_clause) add(w.window);
  }
};

void Height::add(const TableSource& t) {
  std::visit([this](auto& s) {
    using T = std::decay_t<decltype(s)>;
    if constexpr (std::is_same_v<T, TableSource::TableCall>) add(s.args);
    else if constexpr (std::is_same_v<T, TableSource::SubSelect>) add(s.select);
    else if constexpr (std::is_same_v<T, TableSource::Sub>) { if (s.from) add(*s.from); }
  }, t.v);
}
}  // namespace

uint32_t select_height(const parser::Select& s) {
  Height h;
  if (s.with) for (auto& c : s.with->ctes) h.add(c.select);
  h.add(s.body.select);
  if (s.body.compounds) for (auto& c : *s.body.compounds) h.add(c.select);
  h.add(s.order_by);
  if (s.limit) { h.add(s.limit->expr); h.add(s.limit->offset); }
  return h.h + 1;
}

uint32_t child_height(const Expr& e) {
  Height h;
  std::visit([&h](auto& n) {
    using T = std::decay_t<decltype(n)>;
    if constexpr (std::is_same_v<T, Expr::Between>) { h.add(n.lhs); h.add(n.start); h.add(n.end); }
    else if constexpr (std::is_same_v<T, Expr::Binary>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::Case>) {
      h.add(n.base);
      for (auto& p : n.when_then_pairs) { h.add(p.first); h.add(p.second); }
      h.add(n.else_expr);
    }
    else if constexpr (std::is_same_v<T, Expr::Cast>) { h.add(n.expr); h.add(n.type_name); }
    else if constexpr (std::is_same_v<T, Expr::Collate> || std::is_same_v<T, Expr::IsNull> ||
                       std::is_same_v<T, Expr::NotNull> || std::is_same_v<T, Expr::Unary>) h.add(n.expr);
    else if constexpr (std::is_same_v<T, Expr::Exists> || std::is_same_v<T, Expr::Subquery>) h.add(n.select);
    else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
      h.add(n.args);
      h.add(n.order_by);
      h.add(n.filter_over);
    } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) h.add(n.filter_over);
    else if constexpr (std::is_same_v<T, Expr::InList>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::InSelect>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::InTable>) { h.add(n.lhs); h.add(n.args); }
    else if constexpr (std::is_same_v<T, Expr::Like>) { h.add(n.lhs); h.add(n.rhs); h.add(n.escape); }
    else if constexpr (std::is_same_v<T, Expr::Parenthesized>) h.add(n.exprs);
    else if constexpr (std::is_same_v<T, Expr::Raise>) h.add(n.message);
  }, e.v);
  return h.h + 1;
}

}  // namespace quorl::parser
