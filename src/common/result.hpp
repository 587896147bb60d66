// Errors as values: a function that can fail returns Result<T, E>, holding either its value or its error.
// E is the layer's error type (OpError in the coordinate library, EngineError in the SQL engine).
// Exceptions are kept for broken internal invariants only (see invariant.hpp).
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "common/invariant.hpp"

namespace meridra::common {

// The error half of a Result, used to build one: `return Err{OpError::...};`.
template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Result> &&
                                              !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  template <class E2, class = std::enable_if_t<std::is_constructible_v<E, E2&&>>>
  Result(Err<E2>&& e) : v_(std::in_place_index<1>, std::move(e.error)) {}
  template <class E2, class = std::enable_if_t<std::is_constructible_v<E, const E2&>>>
  Result(const Err<E2>& e) : v_(std::in_place_index<1>, e.error) {}

  bool has_value() const noexcept { return v_.index() == 0; }
  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // requires: ok()
  T& value() & { check_value(); return std::get<0>(v_); }
  const T& value() const& { check_value(); return std::get<0>(v_); }
  T&& value() && { check_value(); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // requires: !ok()
  E& error() & { check_error(); return std::get<1>(v_); }
  const E& error() const& { check_error(); return std::get<1>(v_); }
  E&& error() && { check_error(); return std::get<1>(std::move(v_)); }

  template <class U>
  T value_or(U&& fallback) const& { return ok() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback)); }

 private:
  void check_value() const { MERIDRA_INVARIANT(v_.index() == 0, "value() called on a Result holding an error"); }
  void check_error() const { MERIDRA_INVARIANT(v_.index() == 1, "error() called on a Result holding a value"); }
  std::variant<T, E> v_;
};

// Result of an operation that yields nothing but may fail.
struct Unit {
  bool operator==(const Unit&) const = default;
};

template <class E>
using Status = Result<Unit, E>;

}  // namespace meridra::common

#define MERIDRA_CAT_INNER(a, b) a##b
#define MERIDRA_CAT(a, b) MERIDRA_CAT_INNER(a, b)

// MERIDRA_TRY(auto x, expr): evaluates expr (a Result); on error returns the error from the enclosing
// function, otherwise binds the value to the declaration.
#define MERIDRA_TRY(decl, expr)                                                     \
  auto MERIDRA_CAT(meridra_try_, __LINE__) = (expr);                                \
  if (!MERIDRA_CAT(meridra_try_, __LINE__).ok())                                    \
    return ::meridra::common::Err{std::move(MERIDRA_CAT(meridra_try_, __LINE__)).error()}; \
  decl = std::move(MERIDRA_CAT(meridra_try_, __LINE__)).value()

// MERIDRA_CHECK(expr): evaluates expr (a Result) and returns its error from the enclosing function.
#define MERIDRA_CHECK(expr)                                                         \
  do {                                                                              \
    auto meridra_check_ = (expr);                                                   \
    if (!meridra_check_.ok()) return ::meridra::common::Err{std::move(meridra_check_).error()}; \
  } while (0)
