/*
 * Pins the texts an engine error shows to users and in debug form, and how it carries an error
 * from the SQL front end. A table pairs constructed errors with their expected strings, so a
 * changed prefix or message fails with the row's text. The lexer case uses a local error type with
 * its own two text functions, and gets the same object back by type.
 */
#include "sql/core/engine_error.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

TEST(EngineError, DisplayTextsOfEveryVariant) {
  // A null debug means the row checks the display text alone; the loop tests for it before
  // comparing.
  struct Case { EngineError error; const char* text; const char* debug; };
  const Case cases[] = {
      {EngineError::corrupt("invalid page size 1000 in database header"),
       "Corrupt database: invalid page size 1000 in database header",
       "Corrupt(\"invalid page size 1000 in database header\")"},
      {EngineError(EngineErrorKind::NotADB), "File is not a database", "NotADB"},
      {EngineError::internal("x"), "Internal error: x", "InternalError(\"x\")"},
      {EngineError(EngineErrorKind::CacheFull), "Page cache is full", "CacheFull"},
      {EngineError::parse("m"), "Parse error: m", "ParseError(\"m\")"},
      {EngineError::conversion("Expected text value"), "Conversion error: Expected text value", nullptr},
      {EngineError::env_var(EnvVarErrorKind::NotPresent), "Env variable error: environment variable not found", nullptr},
      {EngineError(EngineErrorKind::TxError, "t"), "Transaction error: t", nullptr},
      {EngineError::io("No such file or directory"), "I/O error: No such file or directory", nullptr},
      {EngineError(EngineErrorKind::LockingError, "l"), "Locking error: l", nullptr},
      {EngineError::parse_int(ParseIntErrorKind::InvalidDigit), "Parse error: invalid digit found in string", nullptr},
      {EngineError::parse_int(ParseIntErrorKind::Empty), "Parse error: cannot parse integer from empty string", nullptr},
      {EngineError::parse_float(ParseFloatErrorKind::Invalid), "Parse error: invalid float literal", nullptr},
      {EngineError::parse_float(ParseFloatErrorKind::Empty), "Parse error: cannot parse float from empty string", nullptr},
      {EngineError(EngineErrorKind::InvalidDate, "m"), "Parse error: m", nullptr},
      {EngineError(EngineErrorKind::InvalidTime, "m"), "Parse error: m", nullptr},
      {EngineError(EngineErrorKind::InvalidModifier, "m"), "Modifier parsing error: m", nullptr},
      {EngineError::invalid_argument("m"), "Invalid argument supplied: m", nullptr},
      {EngineError(EngineErrorKind::InvalidFormatter, "m"), "Invalid formatter supplied: m", nullptr},
      {EngineError::constraint("m"), "Runtime error: m", nullptr},
      {EngineError::extension("m"), "Extension error: m", nullptr},
      {EngineError(EngineErrorKind::IntegerOverflow), "Runtime error: integer overflow", "IntegerOverflow"},
      {EngineError(EngineErrorKind::SchemaLocked), "Schema is locked for write", "SchemaLocked"},
      {EngineError(EngineErrorKind::SchemaChanged), "database schema has changed", "SchemaChanged"},
      {EngineError(EngineErrorKind::ReadOnly), "Database Connection is read-only", "ReadOnly"},
      {EngineError(EngineErrorKind::Busy), "Database is busy", "Busy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.fmt(), c.text);
    if (c.debug) {
      EXPECT_EQ(c.error.debug(), c.debug);
    }
  }
  // The index is the variant's position, so inserting or reordering variants ahead of Busy changes
  // it even when all the texts stay the same.
  EXPECT_EQ(EngineError(EngineErrorKind::Busy).index(), 24);
  // Different kinds may share one text: a bad date reads exactly like a parse error, so callers
  // must tell them apart by kind and not by message.
  EXPECT_EQ(EngineError(EngineErrorKind::InvalidDate, "m").fmt(), EngineError::parse("m").fmt());
}

// A minimal payload: the line number is enough to show that the object itself survives the
// wrapping, not just its text.
struct FakeFrontEndError {
  int line;
};
std::string to_string(const FakeFrontEndError& e) { return "unrecognized token at (" + std::to_string(e.line) + ", 7)"; }
// The debug text goes inside the variant name, giving LexerError(UnrecognizedToken).
std::string debug_string(const FakeFrontEndError& e) { return "UnrecognizedToken"; }

TEST(EngineError, LexerErrorWrapsTheFrontEndErrorWholeWithoutPrefix) {
  EngineError e = EngineError::lexer(FakeFrontEndError{2});
  EXPECT_EQ(e.kind(), EngineErrorKind::LexerError);
  EXPECT_EQ(e.fmt(), "unrecognized token at (2, 7)");
  EXPECT_EQ(e.debug(), "LexerError(UnrecognizedToken)");
  // An assertion that ends the test, because the next line dereferences the pointer.
  ASSERT_NE(e.front_end_error<FakeFrontEndError>(), nullptr);
  EXPECT_EQ(e.front_end_error<FakeFrontEndError>()->line, 2);
  // Asking an error that wraps no front-end error gives null, so callers have to check the result
  // before using it.
  EXPECT_EQ(EngineError::parse("x").front_end_error<FakeFrontEndError>(), nullptr);
}

}  // namespace
}  // namespace quorl::core
