// Conversions between the engine's values and the extension interface's ExtValue: arguments going out
// to extension functions and modules, results coming back.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/abi/ext_value.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {

// A new ExtValue holding a copy: text and blobs copied, the JSON subtype not passed on. Text bytes that
// are not valid UTF-8 (a damaged file) go out with each invalid byte replaced by U+FFFD.
ExtValue to_ffi(ValueRef v);
ExtValue to_ffi(const Value& v);

// Consumes `v` (it is released on every path). Null, Integer, Float, Text (JSON when the subtype is
// nonzero) and Blob become the engine value; a null text or blob box becomes NULL. An Error becomes
// ExtensionError with its message, or the text of its code when it has none; a value whose type code is
// not one of the six is ExtensionError "invalid value type N".
EngineResult<Value> from_ffi(ExtValue v);

}  // namespace quorl::core
