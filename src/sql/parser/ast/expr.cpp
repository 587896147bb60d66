/*
 * Converts lexer tokens to the operators stored in expression nodes, and operators and literals
 * back to SQL text. A token with no mapping ends in an internal error instead of a default
 * operator. Most text functions index a string table by enumerator value, so each table must keep
 * the order of its enum in expr.hpp.
 */
#include "sql/parser/ast/expr.hpp"

#include <algorithm>

#include "common/invariant.hpp"

namespace quorl::parser {

// Only the top node moves to a new address; children already held by pointer stay where they are.
// Expr can be moved but not copied, so the caller gives its node up.
ExprBox box(Expr e) { return std::make_unique<Expr>(std::move(e)); }

namespace {
// Being noreturn lets the functions below end on this call without returning a value.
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
    // As a binary operator NOT means IS NOT; the prefix NOT goes through
    // unary_operator_from_token.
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
    // The tokens of -> and ->> have no case above: Expr::json_arrow picks their operator from the
    // text.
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
  // MATCH has its own token kind, so its text is not read; the other three words share LIKE_FAMILY
  // and are told apart by text.
  if (kind == TokenKind::MATCH) return PatternOperator::Match;
  MERIDRA_INVARIANT(kind == TokenKind::LIKE_FAMILY, "internal error: entered unreachable code");
  if (equals_ignore_ascii_case(text, "glob")) return PatternOperator::Glob;
  if (equals_ignore_ascii_case(text, "like")) return PatternOperator::Like;
  if (equals_ignore_ascii_case(text, "regexp")) return PatternOperator::Regexp;
  unreachable();
}

const char* operator_text(Operator op) {
  // IsNot has value 13 and texts[13] is "IS NOT"; an enumerator added in the middle without its
  // string here would shift the text of those after it.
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

// The text stays empty because display() writes these three from the kind alone.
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
    // Blob text is bare hex digits, so 53 becomes x'53'; a String already carries its quotes.
    case Kind::Blob: return "x'" + text + "'";
    case Kind::Null: return "NULL";
    case Kind::CurrentDate: return "CURRENT_DATE";
    case Kind::CurrentTime: return "CURRENT_TIME";
    case Kind::CurrentTimestamp: return "CURRENT_TIMESTAMP";
  }
  return text;
}

}  // namespace quorl::parser
