// EngineError: the SQL engine's error value, 25 variants (Corrupt .. Busy) with fixed display texts.
// Every fallible engine operation returns EngineResult<T>; the wrapper layers format the text.
// Values are plain data: copy and move freely, share between threads read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "common/result.hpp"

namespace quorl::core {

// The variant index is the order used by the engine's own error reporting.
enum class EngineErrorKind : std::uint8_t {
  Corrupt = 0,
  NotADB = 1,
  InternalError = 2,
  CacheFull = 3,
  ParseError = 4,
  LexerError = 5,
  ConversionError = 6,
  EnvVarError = 7,
  TxError = 8,
  IOError = 9,
  LockingError = 10,
  ParseIntError = 11,
  ParseFloatError = 12,
  InvalidDate = 13,
  InvalidTime = 14,
  InvalidModifier = 15,
  InvalidArgument = 16,
  InvalidFormatter = 17,
  Constraint = 18,
  ExtensionError = 19,
  IntegerOverflow = 20,
  SchemaLocked = 21,
  SchemaChanged = 22,
  ReadOnly = 23,
  Busy = 24,
};

// Why an integer text did not parse (the payload of ParseIntError).
enum class ParseIntErrorKind : std::uint8_t { Empty, InvalidDigit, PosOverflow, NegOverflow };
// Why a float text did not parse (the payload of ParseFloatError).
enum class ParseFloatErrorKind : std::uint8_t { Empty, Invalid };
// Why an environment-variable lookup failed (the payload of EnvVarError).
enum class EnvVarErrorKind : std::uint8_t { NotPresent, NotUnicode };

// The SQL front end's error, held whole inside LexerError without this header depending on the parser:
// the front end wraps its own error type in a FrontEndErrorHolder (see EngineError::lexer).
class FrontEndErrorBox {
 public:
  virtual ~FrontEndErrorBox() = default;
  virtual std::string display() const = 0;
  virtual std::string debug() const = 0;
};

template <class E>
class FrontEndErrorHolder final : public FrontEndErrorBox {
 public:
  explicit FrontEndErrorHolder(E error) : error_(std::move(error)) {}
  // E provides to_string(const E&) and debug_string(const E&) found by argument-dependent lookup.
  std::string display() const override { return to_string(error_); }
  std::string debug() const override { return debug_string(error_); }
  const E& error() const noexcept { return error_; }

 private:
  E error_;
};

class EngineError {
 public:
  // Variants whose payload is a message text.
  EngineError(EngineErrorKind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}

  static EngineError corrupt(std::string m) { return {EngineErrorKind::Corrupt, std::move(m)}; }
  static EngineError internal(std::string m) { return {EngineErrorKind::InternalError, std::move(m)}; }
  static EngineError parse(std::string m) { return {EngineErrorKind::ParseError, std::move(m)}; }
  static EngineError conversion(std::string m) { return {EngineErrorKind::ConversionError, std::move(m)}; }
  static EngineError invalid_argument(std::string m) { return {EngineErrorKind::InvalidArgument, std::move(m)}; }
  static EngineError constraint(std::string m) { return {EngineErrorKind::Constraint, std::move(m)}; }
  static EngineError extension(std::string m) { return {EngineErrorKind::ExtensionError, std::move(m)}; }
  static EngineError parse_int(ParseIntErrorKind why);
  static EngineError parse_float(ParseFloatErrorKind why);
  static EngineError env_var(EnvVarErrorKind why, std::string detail = {});
  // An operating-system I/O error, given its description ("No such file or directory").
  static EngineError io(std::string description) { return {EngineErrorKind::IOError, std::move(description)}; }
  template <class E>
  static EngineError lexer(E front_end_error) {
    EngineError e(EngineErrorKind::LexerError);
    e.front_end_ = std::make_shared<const FrontEndErrorHolder<E>>(std::move(front_end_error));
    return e;
  }

  EngineErrorKind kind() const noexcept { return kind_; }
  int index() const noexcept { return static_cast<int>(kind_); }
  // The payload text: the message of message variants, the description of the others that carry one.
  const std::string& message() const noexcept { return message_; }
  ParseIntErrorKind parse_int_kind() const noexcept { return static_cast<ParseIntErrorKind>(sub_); }
  ParseFloatErrorKind parse_float_kind() const noexcept { return static_cast<ParseFloatErrorKind>(sub_); }
  // The wrapped front-end error of LexerError, or null when it is not of type E (or not a LexerError).
  template <class E>
  const E* front_end_error() const noexcept {
    auto* holder = dynamic_cast<const FrontEndErrorHolder<E>*>(front_end_.get());
    return holder ? &holder->error() : nullptr;
  }

  // The display text ("Corrupt database: {}" ...).
  std::string fmt() const;
  // The diagnostic form: the variant name, then the payload in parentheses.
  std::string debug() const;

  // Same variant and same payload text.
  bool operator==(const EngineError& o) const;

 private:
  EngineErrorKind kind_;
  std::uint8_t sub_ = 0;
  std::string message_;
  std::shared_ptr<const FrontEndErrorBox> front_end_;
};

// The variant's name as written in its diagnostic form ("Corrupt", "NotADB" ...).
const char* engine_error_name(EngineErrorKind kind) noexcept;

template <class T>
using EngineResult = meridra::common::Result<T, EngineError>;
using EngineStatus = meridra::common::Status<EngineError>;

// Outcome of one step of a prepared statement.
enum class StepResult : std::uint8_t { Done = 0, IO = 1, Row = 2, Interrupt = 3, Busy = 4 };

}  // namespace quorl::core
