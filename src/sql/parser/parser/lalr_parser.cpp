/*
 * Drives the LALR(1) automaton: each fed token triggers as many reductions as the tables call for,
 * until it is shifted, accepted or refused. Rule actions read and write their values in the stack
 * entries through a RuleFrame, and reduce then moves to the goto state. The index top_ marks the
 * live top, while the vector itself keeps its popped entries for reuse.
 */
#include "sql/parser/parser/lalr_parser.hpp"

#include "common/invariant.hpp"
#include "common/trace.hpp"
#include "sql/parser/ast/tree_height.hpp"
#include "sql/parser/parser/parser_tables.hpp"

namespace quorl::parser {

namespace {
constexpr const char* kUnreachable = "internal error: entered unreachable code";
}

LalrParser::LalrParser(std::string_view sql) : ctx_(sql) {
  stack_.reserve(128);
  stack_.push_back(StackEntry{0, static_cast<uint16_t>(TokenKind::END_OF_INPUT), ParseValue{}});
}

// Expects top_ to be raised already; it overwrites a leftover entry there or appends one when top_
// equals the size.
void LalrParser::push(uint16_t state, uint16_t major, ParseValue value) {
  if (top_ == stack_.size()) {
    stack_.push_back(StackEntry{state, major, std::move(value)});
  } else {
    auto& e = stack_[top_];
    e.value.clear();
    e.state = state;
    e.major = major;
    e.value = std::move(value);
  }
}

void LalrParser::clear_stack() {
  // Runs to the vector's size rather than to top_, because popped entries may still hold values.
  for (size_t i = 1; i < stack_.size(); ++i) stack_[i].value.clear();
  top_ = 0;
}

uint16_t LalrParser::find_action(uint16_t state, TokenKind kind) const {
  const auto& t = parser_tables();
  // Such a state is really a pending reduce code stored by a shift-reduce or a goto, so it is
  // returned without looking at the token.
  if (state > t.max_shift) return state;
  auto major = static_cast<uint16_t>(kind);
  MERIDRA_INVARIANT(major < kTerminalCount, kUnreachable);
  // Tries the token's own kind, then its fallback: EXPLAIN without an entry in this state is
  // retried as IDENTIFIER. After that come ANY_TOKEN and the state's default action.
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t i = static_cast<size_t>(t.shift_offset[state]) + major;
    MERIDRA_INVARIANT(i < t.lookahead_count, kUnreachable);
    if (t.lookahead[i] == major) return t.action[i];
    auto fb = fallback_kind(static_cast<TokenKind>(major));
    if (!fb || attempt == 1) break;
    major = static_cast<uint16_t>(*fb);
  }
  if (kind != TokenKind::END_OF_INPUT) {
    size_t w = static_cast<size_t>(t.shift_offset[state]) + static_cast<size_t>(TokenKind::ANY_TOKEN);
    if (w < t.lookahead_count && t.lookahead[w] == static_cast<uint16_t>(TokenKind::ANY_TOKEN)) return t.action[w];
  }
  return t.default_action[state];
}

std::optional<ParseFailure> RuleFrame::set_expr(Expr e) {
  e.height = child_height(e);
  // A height of 1000 passes and 1001 is refused.
  if (e.height > kMaxExprHeight)
    return ParseFailure::custom("Expression tree is too large (maximum depth " + std::to_string(kMaxExprHeight) + ")");
  set(std::move(e));
  return std::nullopt;
}

std::optional<ParseFailure> LalrParser::reduce(int rule, uint16_t& new_state) {
  const auto& t = parser_tables();
  size_t n = static_cast<size_t>(-t.rule_length[rule]);
  RuleFrame frame(stack_, top_, n, ctx_);
  if (auto f = run_rule_action(rule, frame)) return f;
  uint16_t below = stack_[top_ - n].state;
  MERIDRA_INVARIANT(below <= t.reduce_last_state, kUnreachable);
  uint16_t lhs = t.rule_lhs[rule];
  long i = static_cast<long>(t.reduce_offset[below]) + lhs;
  MERIDRA_INVARIANT(i >= 0 && static_cast<size_t>(i) < t.action_count && t.lookahead[i] == lhs, kUnreachable);
  uint16_t go = t.action[i];
  MERIDRA_INVARIANT(go <= t.max_shift || go == t.accept || go >= t.min_reduce, kUnreachable);
  // The left-hand side replaces the popped symbols: with top_ 7 and three symbols, entry 4
  // supplies the state below and entry 5 becomes the top. An empty rule raises top_ by one.
  top_ = top_ - n + 1;
  stack_[top_].state = go;
  stack_[top_].major = lhs;
  new_state = go;
  return std::nullopt;
}

std::optional<ParseFailure> LalrParser::feed(TokenKind major, TokenValue token) {
  const auto& t = parser_tables();
  uint16_t act = stack_[top_].state;
  for (;;) {
    act = find_action(act, major);
    if (act < t.error) {  // shift or shift-reduce
      if (top_ + 1 >= kMaxParserStackDepth) {
        ctx_.pending_failure = ParseFailure::custom("parser stack overflow");
        return std::nullopt;
      }
      ++top_;
      // Turns min_shiftreduce + 5 into min_reduce + 5, so the next feed reduces by rule 5 first.
      uint16_t state = act >= t.min_shiftreduce ? static_cast<uint16_t>(act + (t.min_reduce - t.min_shiftreduce)) : act;
      push(state, static_cast<uint16_t>(major), ParseValue(std::move(token)));
      return std::nullopt;
    }
    if (act == t.accept) {
      MERIDRA_INVARIANT(top_ >= 1, kUnreachable);
      stack_[top_].value.clear();
      --top_;
      MERIDRA_INVARIANT(top_ == 0, kUnreachable);
      return std::nullopt;
    }
    if (act == t.error) {
      if (major == TokenKind::END_OF_INPUT) {
        QUORL_LOG(trace, "sqlite3Parser", "incomplete input");
        ctx_.pending_failure = ParseFailure::unexpected_eof();
      } else {
        QUORL_LOG(trace, "sqlite3Parser", "near \"" + std::string(token.text()) + "\": syntax error");
        ctx_.pending_failure = ParseFailure::syntax_error(std::string(token.text()));
      }
      return std::nullopt;
    }
    MERIDRA_INVARIANT(act >= t.min_reduce, kUnreachable);
    int rule = act - t.min_reduce;
    // An empty rule writes its value just above the top, so that entry must exist before the
    // action runs.
    if (t.rule_length[rule] == 0 && top_ + 1 == stack_.size()) stack_.push_back(StackEntry{});
    uint16_t next = 0;
    if (auto f = reduce(rule, next)) return f;
    act = next;
    if (top_ == 0) break;
  }
  return std::nullopt;
}

}  // namespace quorl::parser
