// Values carried by parser stack entries: empty, a token (its text and byte offsets), or one syntax-tree
// value of the nonterminal's type. Taking a value moves it out and leaves the entry empty; a value of the
// wrong type is a broken table invariant.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/invariant.hpp"

namespace quorl::parser {

// A token's text refers to the fixed text of its kind when the input spelled it byte for byte, else it
// holds its own copy.
struct TokenValue {
  std::variant<std::string_view, std::string> text_storage;
  size_t start = 0;
  size_t end = 0;
  std::string_view text() const {
    if (auto* v = std::get_if<std::string_view>(&text_storage)) return *v;
    return std::get<std::string>(text_storage);
  }
};

struct ValueBox {
  virtual ~ValueBox() = default;
};
template <class T>
struct TypedBox final : ValueBox {
  explicit TypedBox(T&& v) : value(std::move(v)) {}
  T value;
};

class ParseValue {
 public:
  ParseValue() = default;
  explicit ParseValue(TokenValue t) : v_(std::move(t)) {}
  template <class T>
  static ParseValue of(T value) {
    ParseValue p;
    p.v_ = std::unique_ptr<ValueBox>(new TypedBox<T>(std::move(value)));
    return p;
  }
  bool empty() const { return v_.index() == 0; }
  bool is_token() const { return v_.index() == 1; }
  TokenValue take_token() {
    MERIDRA_INVARIANT(v_.index() == 1, "internal error: entered unreachable code");
    TokenValue t = std::move(std::get<1>(v_));
    v_ = std::monostate{};
    return t;
  }
  template <class T>
  T take() {
    auto* boxp = std::get_if<2>(&v_);
    auto* typed = boxp ? dynamic_cast<TypedBox<T>*>(boxp->get()) : nullptr;
    MERIDRA_INVARIANT(typed != nullptr, "internal error: entered unreachable code");
    T value = std::move(typed->value);
    v_ = std::monostate{};
    return value;
  }
  void clear() { v_ = std::monostate{}; }

 private:
  std::variant<std::monostate, TokenValue, std::unique_ptr<ValueBox>> v_;
};

}  // namespace quorl::parser
