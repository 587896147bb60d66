// EngineError: the one error value of the SQL engine. Every fallible engine operation returns
// EngineResult<T> (a value or one EngineError); nothing throws across an engine interface.
// The variant order is the engine's error index; each variant has a fixed display text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/result.hpp"

namespace quorl {

class EngineError {
 public:
  // Variants in their index order.
  enum class Kind : std::uint8_t {
    Corrupt,
    NotADB,
    InternalError,
    CacheFull,
    ParseError,
    LexerError,
    ConversionError,
    EnvVarError,
    TxError,
    IOError,
    LockingError,
    ParseIntError,
    ParseFloatError,
    InvalidDate,
    InvalidTime,
    InvalidModifier,
    InvalidArgument,
    InvalidFormatter,
    Constraint,
    ExtensionError,
    IntegerOverflow,
    SchemaLocked,
    SchemaChanged,
    ReadOnly,
    Busy,
  };

  // `message` is the payload: the message text, or the wrapped error's own description (front-end
  // error, environment-variable failure, I/O error, number-parse failure). Empty for variants
  // without a payload.
  EngineError(Kind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}

  static EngineError corrupt(std::string m) { return {Kind::Corrupt, std::move(m)}; }
  static EngineError not_a_db() { return {Kind::NotADB}; }
  static EngineError internal(std::string m) { return {Kind::InternalError, std::move(m)}; }
  static EngineError cache_full() { return {Kind::CacheFull}; }
  static EngineError parse(std::string m) { return {Kind::ParseError, std::move(m)}; }
  static EngineError invalid_argument(std::string m) { return {Kind::InvalidArgument, std::move(m)}; }
  static EngineError busy() { return {Kind::Busy}; }

  Kind kind() const noexcept { return kind_; }
  int index() const noexcept { return static_cast<int>(kind_); }
  const std::string& message() const noexcept { return message_; }
  bool has_payload() const noexcept;

  // The display text, e.g. "Corrupt database: {}" with the message in place of {}.
  std::string to_string() const;
  // The diagnostic form: the variant name, then the payload in parentheses when there is one.
  std::string debug_string() const;
  // The variant name as written above ("Corrupt", "NotADB", ...).
  static const char* kind_name(Kind kind) noexcept;

  bool operator==(const EngineError&) const = default;

 private:
  Kind kind_;
  std::string message_;
};

template <class T>
using EngineResult = meridra::common::Result<T, EngineError>;
using EngineStatus = meridra::common::Status<EngineError>;

// Outcome of one step of a prepared statement.
enum class StepResult : std::uint8_t { Done, IO, Row, Interrupt, Busy };

}  // namespace quorl
