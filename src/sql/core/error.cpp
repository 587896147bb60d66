/*
 * Renders engine errors from one table, kTexts, whose rows hold a name, a display prefix and a
 * payload flag. The error's kind, taken as a number, picks the row, so the text methods need no
 * switch. The flag decides whether the stored message is appended.
 */
#include "sql/core/error.hpp"

namespace quorl {

namespace {

struct KindText {
  const char* name;
  const char* prefix;  // text before the payload; for payload-free variants the whole text
  // When false, both text forms ignore the message, though message() still returns it and
  // operator== still compares it.
  bool payload;
};

// Rows must stand in the order of EngineError::Kind, because the enumerator's value is the index:
// Corrupt is 0 and reads the first row, Busy is 24 and reads the last.
constexpr KindText kTexts[] = {
    {"Corrupt", "Corrupt database: ", true},
    {"NotADB", "File is not a database", false},
    {"InternalError", "Internal error: ", true},
    {"CacheFull", "Page cache is full", false},
    {"ParseError", "Parse error: ", true},
    {"LexerError", "", true},
    {"ConversionError", "Conversion error: ", true},
    {"EnvVarError", "Env variable error: ", true},
    {"TxError", "Transaction error: ", true},
    {"IOError", "I/O error: ", true},
    {"LockingError", "Locking error: ", true},
    {"ParseIntError", "Parse error: ", true},
    {"ParseFloatError", "Parse error: ", true},
    {"InvalidDate", "Parse error: ", true},
    {"InvalidTime", "Parse error: ", true},
    {"InvalidModifier", "Modifier parsing error: ", true},
    {"InvalidArgument", "Invalid argument supplied: ", true},
    {"InvalidFormatter", "Invalid formatter supplied: ", true},
    {"Constraint", "Runtime error: ", true},
    {"ExtensionError", "Extension error: ", true},
    {"IntegerOverflow", "Runtime error: integer overflow", false},
    {"SchemaLocked", "Schema is locked for write", false},
    {"SchemaChanged", "database schema has changed", false},
    {"ReadOnly", "Database Connection is read-only", false},
    {"Busy",
     "Database is busy: another connection or process holds the lock this needs; retry once it has finished "
     "(the engine does not wait)",
     false},
};

}  // namespace

const char* EngineError::kind_name(Kind kind) noexcept { return kTexts[static_cast<int>(kind)].name; }

bool EngineError::has_payload() const noexcept { return kTexts[index()].payload; }

std::string EngineError::to_string() const {
  const KindText& t = kTexts[index()];
  return t.payload ? std::string(t.prefix) + message_ : std::string(t.prefix);
}

std::string EngineError::debug_string() const {
  const KindText& t = kTexts[index()];
  return t.payload ? std::string(t.name) + "(" + message_ + ")" : std::string(t.name);
}

}  // namespace quorl
