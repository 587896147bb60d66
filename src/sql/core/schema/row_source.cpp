/*
 * Reads a column of the current row as one given type: a value of another type is an error and is
 * not converted, so NULL fails in both functions.
 */
#include "sql/core/schema/row_source.hpp"

namespace quorl::core {

EngineResult<std::string_view> RowSource::get_text(std::size_t i) const {
  const Value& v = column(i);
  if (!v.is_text()) return meridra::common::Err{EngineError(EngineError::Kind::ConversionError, "Expected text value")};
  return v.text_bytes();
}

EngineResult<std::int64_t> RowSource::get_integer(std::size_t i) const {
  const Value& v = column(i);
  if (!v.is_integer()) {
    return meridra::common::Err{EngineError(EngineError::Kind::ConversionError, "Expected integer value")};
  }
  return v.as_integer();
}

}  // namespace quorl::core
