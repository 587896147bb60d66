/*
 * Turns SQL engine errors into text and compares them. The number-parse and environment factories
 * fix the message when the error is built and keep the exact reason in sub_. fmt() then puts a
 * prefix chosen by kind before that message, while debug() puts the variant name before it and
 * asks has_payload() whether to show it at all. Errors from the SQL front end take another path:
 * the object held in front_end_ renders itself.
 */
#include "sql/core/engine_error.hpp"

namespace quorl::core {

namespace {

const char* parse_int_text(ParseIntErrorKind why) {
  switch (why) {
    case ParseIntErrorKind::Empty: return "cannot parse integer from empty string";
    case ParseIntErrorKind::InvalidDigit: return "invalid digit found in string";
    case ParseIntErrorKind::PosOverflow: return "number too large to fit in target type";
    case ParseIntErrorKind::NegOverflow: return "number too small to fit in target type";
  }
  // Reached only when the value is outside the enumeration, since each enumerator returns above.
  return "invalid digit found in string";
}

const char* parse_float_text(ParseFloatErrorKind why) {
  return why == ParseFloatErrorKind::Empty ? "cannot parse float from empty string" : "invalid float literal";
}

// Variants without a payload show a fixed text and nothing more.
bool has_payload(EngineErrorKind kind) {
  switch (kind) {
    case EngineErrorKind::NotADB:
    case EngineErrorKind::CacheFull:
    case EngineErrorKind::IntegerOverflow:
    case EngineErrorKind::SchemaLocked:
    case EngineErrorKind::SchemaChanged:
    case EngineErrorKind::ReadOnly:
    case EngineErrorKind::Busy:
      return false;
    // A kind not listed above counts as carrying a payload, so a new fixed-text kind must join the
    // list or debug() will add parentheses to its name.
    default:
      return true;
  }
}

}  // namespace

EngineError EngineError::parse_int(ParseIntErrorKind why) {
  EngineError e(EngineErrorKind::ParseIntError, parse_int_text(why));
  // parse_int_kind() casts this number back to the enum. Empty is stored as 0, which sub_ also
  // holds when no reason was set, so the number means something only once kind() is ParseIntError.
  e.sub_ = static_cast<std::uint8_t>(why);
  return e;
}

EngineError EngineError::parse_float(ParseFloatErrorKind why) {
  EngineError e(EngineErrorKind::ParseFloatError, parse_float_text(why));
  e.sub_ = static_cast<std::uint8_t>(why);
  return e;
}

EngineError EngineError::env_var(EnvVarErrorKind why, std::string detail) {
  // For NotPresent the detail is dropped, so two such errors compare equal whatever detail they
  // were given.
  std::string text = why == EnvVarErrorKind::NotPresent ? std::string("environment variable not found")
                                                        : "environment variable was not valid unicode: " + detail;
  EngineError e(EngineErrorKind::EnvVarError, std::move(text));
  e.sub_ = static_cast<std::uint8_t>(why);
  return e;
}

const char* engine_error_name(EngineErrorKind kind) noexcept {
  switch (kind) {
    case EngineErrorKind::Corrupt: return "Corrupt";
    case EngineErrorKind::NotADB: return "NotADB";
    case EngineErrorKind::InternalError: return "InternalError";
    case EngineErrorKind::CacheFull: return "CacheFull";
    case EngineErrorKind::ParseError: return "ParseError";
    case EngineErrorKind::LexerError: return "LexerError";
    case EngineErrorKind::ConversionError: return "ConversionError";
    case EngineErrorKind::EnvVarError: return "EnvVarError";
    case EngineErrorKind::TxError: return "TxError";
    case EngineErrorKind::IOError: return "IOError";
    case EngineErrorKind::LockingError: return "LockingError";
    case EngineErrorKind::ParseIntError: return "ParseIntError";
    case EngineErrorKind::ParseFloatError: return "ParseFloatError";
    case EngineErrorKind::InvalidDate: return "InvalidDate";
    case EngineErrorKind::InvalidTime: return "InvalidTime";
    case EngineErrorKind::InvalidModifier: return "InvalidModifier";
    case EngineErrorKind::InvalidArgument: return "InvalidArgument";
    case EngineErrorKind::InvalidFormatter: return "InvalidFormatter";
    case EngineErrorKind::Constraint: return "Constraint";
    case EngineErrorKind::ExtensionError: return "ExtensionError";
    case EngineErrorKind::IntegerOverflow: return "IntegerOverflow";
    case EngineErrorKind::SchemaLocked: return "SchemaLocked";
    case EngineErrorKind::SchemaChanged: return "SchemaChanged";
    case EngineErrorKind::ReadOnly: return "ReadOnly";
    case EngineErrorKind::Busy: return "Busy";
  }
  return "InternalError";
}

std::string EngineError::fmt() const {
  switch (kind_) {
    case EngineErrorKind::Corrupt: return "Corrupt database: " + message_;
    case EngineErrorKind::NotADB: return "File is not a database";
    case EngineErrorKind::InternalError: return "Internal error: " + message_;
    case EngineErrorKind::CacheFull: return "Page cache is full";
    // These five kinds share one prefix, so the display text does not tell them apart:
    // parse_int(ParseIntErrorKind::Empty) gives "Parse error: cannot parse integer from empty
    // string", and so does a ParseError holding that message. Use kind() or debug() to distinguish
    // them.
    case EngineErrorKind::ParseError:
    case EngineErrorKind::ParseIntError:
    case EngineErrorKind::ParseFloatError:
    case EngineErrorKind::InvalidDate:
    case EngineErrorKind::InvalidTime:
      return "Parse error: " + message_;
    // front_end_ is set by lexer() and null when the kind went straight to the constructor; the
    // stored message is shown then. Neither case gets a prefix.
    case EngineErrorKind::LexerError: return front_end_ ? front_end_->display() : message_;
    case EngineErrorKind::ConversionError: return "Conversion error: " + message_;
    case EngineErrorKind::EnvVarError: return "Env variable error: " + message_;
    case EngineErrorKind::TxError: return "Transaction error: " + message_;
    case EngineErrorKind::IOError: return "I/O error: " + message_;
    case EngineErrorKind::LockingError: return "Locking error: " + message_;
    case EngineErrorKind::InvalidModifier: return "Modifier parsing error: " + message_;
    case EngineErrorKind::InvalidArgument: return "Invalid argument supplied: " + message_;
    case EngineErrorKind::InvalidFormatter: return "Invalid formatter supplied: " + message_;
    case EngineErrorKind::Constraint: return "Runtime error: " + message_;
    case EngineErrorKind::ExtensionError: return "Extension error: " + message_;
    case EngineErrorKind::IntegerOverflow: return "Runtime error: integer overflow";
    case EngineErrorKind::SchemaLocked: return "Schema is locked for write";
    case EngineErrorKind::SchemaChanged: return "database schema has changed";
    case EngineErrorKind::ReadOnly: return "Database Connection is read-only";
    case EngineErrorKind::Busy: return "Database is busy";
  }
  return "Internal error: " + message_;
}

std::string EngineError::debug() const {
  std::string out = engine_error_name(kind_);
  if (!has_payload(kind_)) return out;
  // The wrapped error's own form goes in without quotes, while a plain message is quoted: a
  // ParseError holding near x gives ParseError("near x").
  if (kind_ == EngineErrorKind::LexerError && front_end_) return out + "(" + front_end_->debug() + ")";
  return out + "(\"" + message_ + "\")";
}

bool EngineError::operator==(const EngineError& o) const {
  if (kind_ != o.kind_ || sub_ != o.sub_) return false;
  // lexer() leaves message_ empty, so comparing messages would make all wrapped errors equal. The
  // display texts are compared instead, and the wrapped type plays no part.
  if (kind_ == EngineErrorKind::LexerError) return fmt() == o.fmt();
  return message_ == o.message_;
}

}  // namespace quorl::core
