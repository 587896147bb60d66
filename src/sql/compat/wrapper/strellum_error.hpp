// StrellumError: the engine wrapper's error. Every engine error crosses the wrapper as its display text
// inside ExecutionFailure, except SchemaChanged, which stays a variant of its own.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.hpp"

namespace quorl {
class EngineError;
}  // namespace quorl

namespace strellum {

class StrellumError {
 public:
  enum class Kind : std::uint8_t { ConversionFailure, MutexLock, ExecutionFailure, SchemaChanged };

  StrellumError(Kind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}
  static StrellumError execution(std::string message) { return {Kind::ExecutionFailure, std::move(message)}; }
  static StrellumError poisoned() { return {Kind::MutexLock, "poisoned lock: another task failed inside"}; }
  static StrellumError from_engine(const quorl::EngineError& e);

  Kind kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  // "SQL conversion failure: `{}`", "Mutex lock error: {}", "SQL execution failure: `{}`",
  // "database schema has changed".
  std::string to_string() const;
  bool operator==(const StrellumError&) const = default;

 private:
  Kind kind_;
  std::string message_;
};

template <class T>
using StrellumResult = meridra::common::Result<T, StrellumError>;

}  // namespace strellum
