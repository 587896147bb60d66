#include "sql/core/api/literal_form.hpp"

#include <variant>

#include "sql/core/translate/expr/literal_value.hpp"
#include "sql/core/types/numeric_literal.hpp"
#include "sql/parser/lexer/scanner.hpp"

namespace quorl {
namespace {

using parser::TokenKind;

// The highest parameter number a statement may use.
constexpr std::size_t kMaxParameters = 32766;

bool is_literal(TokenKind k) {
  return k == TokenKind::INTEGER_LITERAL || k == TokenKind::FLOAT_LITERAL || k == TokenKind::STRING_LITERAL ||
         k == TokenKind::BLOB_LITERAL || k == TokenKind::NULL_;
}

bool is_number(TokenKind k) { return k == TokenKind::INTEGER_LITERAL || k == TokenKind::FLOAT_LITERAL; }

// The value a literal token gives, as translation reads it; `negative` for a number after a minus sign.
std::optional<core::Value> literal_value(const parser::ScannedToken& t, bool negative) {
  switch (t.kind) {
    case TokenKind::INTEGER_LITERAL:
    case TokenKind::FLOAT_LITERAL: {
      auto v = core::parse_numeric_literal(negative ? "-" + std::string(t.text) : std::string(t.text));
      if (!v.ok()) return std::nullopt;
      return std::move(v).value();
    }
    case TokenKind::STRING_LITERAL: return core::Value::text(core::string_literal_value(t.text));
    case TokenKind::BLOB_LITERAL: return core::Value::blob(core::blob_literal_value(t.text));
    case TokenKind::NULL_: return core::Value::null();
    default: return std::nullopt;
  }
}

// Where the reading of the rows after VALUES stands: the next token must open a row, be a value, or
// follow a value (a comma or the row's end), or follow a row (a comma or the statement's end).
enum class Expect { RowStart, Value, AfterValue, AfterRow };

class Reader {
 public:
  explicit Reader(std::string_view sql) : scanner_(sql) {}

  std::optional<LiteralForm> read() {
    auto first = next();
    if (!first || (first->kind != TokenKind::INSERT && first->kind != TokenKind::REPLACE)) return std::nullopt;
    append(first->text);
    // Up to VALUES: names and keywords only.
    for (;;) {
      auto t = next();
      if (!t) return std::nullopt;
      if (is_literal(t->kind) || t->kind == TokenKind::VARIABLE || t->kind == TokenKind::SELECT ||
          t->kind == TokenKind::DEFAULT || t->kind == TokenKind::WITH || t->kind == TokenKind::SEMICOLON) {
        return std::nullopt;
      }
      append(t->text);
      if (t->kind == TokenKind::VALUES) break;
    }
    Expect expect = Expect::RowStart;
    for (;;) {
      auto t = next();
      if (!t || t->kind == TokenKind::SEMICOLON) break;
      switch (expect) {
        case Expect::RowStart:
          if (t->kind != TokenKind::LEFT_PAREN) return std::nullopt;
          expect = Expect::Value;
          append(t->text);
          continue;
        case Expect::Value: {
          bool negative = false;
          if (t->kind == TokenKind::MINUS) {
            negative = true;
            t = next();
            if (!t || !is_number(t->kind)) return std::nullopt;
          }
          auto v = literal_value(*t, negative);
          if (!v) return std::nullopt;
          form_.values.push_back(std::move(*v));
          append("?" + std::to_string(form_.values.size()));
          expect = Expect::AfterValue;
          continue;
        }
        case Expect::AfterValue:
          if (t->kind == TokenKind::COMMA) expect = Expect::Value;
          else if (t->kind == TokenKind::RIGHT_PAREN) expect = Expect::AfterRow;
          else return std::nullopt;
          append(t->text);
          continue;
        case Expect::AfterRow:
          if (t->kind != TokenKind::COMMA) return std::nullopt;
          expect = Expect::RowStart;
          append(t->text);
          continue;
      }
    }
    if (failed_ || expect != Expect::AfterRow || form_.values.size() > kMaxParameters) return std::nullopt;
    return std::move(form_);
  }

 private:
  // The next token; none at the end or at a token the tokenizer refuses (which is then a failure).
  std::optional<parser::ScannedToken> next() {
    auto r = scanner_.scan();
    if (std::holds_alternative<parser::SqlFrontEndError>(r)) {
      failed_ = true;
      return std::nullopt;
    }
    return std::get<std::optional<parser::ScannedToken>>(r);
  }

  void append(std::string_view text) {
    if (!form_.parameterized.empty()) form_.parameterized += ' ';
    form_.parameterized += text;
  }

  parser::TokenScanner scanner_;
  LiteralForm form_;
  bool failed_ = false;
};

}  // namespace

std::optional<LiteralForm> literal_form(std::string_view sql) { return Reader(sql).read(); }

}  // namespace quorl
