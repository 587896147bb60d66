/*
 * Pins the two texts an EngineError renders to, a sentence for display and a compact debug form,
 * by running a table of errors through to_string and debug_string. A last pair of checks fixes the
 * numeric index of two kinds.
 */
#include <gtest/gtest.h>

#include "sql/core/error.hpp"

namespace quorl {
namespace {

using K = EngineError::Kind;

TEST(EngineError, DisplayAndDebugTexts) {
  struct Case {
    EngineError e;
    const char* text;
    const char* debug;
  };
  // Display texts can share a prefix across kinds: InvalidDate reads like a ParseError, and
  // Constraint and IntegerOverflow both start with "Runtime error", so the debug text is what
  // tells them apart. LexerError shows its message with no prefix.
  const Case cases[] = {
      {EngineError::corrupt("x"), "Corrupt database: x", "Corrupt(x)"},
      {EngineError::not_a_db(), "File is not a database", "NotADB"},
      {EngineError::internal("y"), "Internal error: y", "InternalError(y)"},
      {EngineError::cache_full(), "Page cache is full", "CacheFull"},
      {EngineError::parse("p"), "Parse error: p", "ParseError(p)"},
      {EngineError(K::LexerError, "near x at 1"), "near x at 1", "LexerError(near x at 1)"},
      {EngineError(K::InvalidDate, "d"), "Parse error: d", "InvalidDate(d)"},
      {EngineError(K::InvalidModifier, "m"), "Modifier parsing error: m", "InvalidModifier(m)"},
      {EngineError::invalid_argument("a"), "Invalid argument supplied: a", "InvalidArgument(a)"},
      {EngineError(K::Constraint, "c"), "Runtime error: c", "Constraint(c)"},
      {EngineError(K::IntegerOverflow), "Runtime error: integer overflow", "IntegerOverflow"},
      {EngineError(K::SchemaChanged), "database schema has changed", "SchemaChanged"},
      {EngineError(K::ReadOnly), "Database Connection is read-only", "ReadOnly"},
      // What is busy and what to do about it.
      {EngineError::busy(),
       "Database is busy: another connection or process holds the lock this needs; retry once it has finished "
       "(the engine does not wait)",
       "Busy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e.to_string(), c.text);
    EXPECT_EQ(c.e.debug_string(), c.debug);
  }
  // A renumbering that moves either of these two kinds fails here.
  EXPECT_EQ(EngineError::busy().index(), 24);
  EXPECT_EQ(EngineError::corrupt("").index(), 0);
}

}  // namespace
}  // namespace quorl
