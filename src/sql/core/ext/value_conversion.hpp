// How engine values cross the extension interface: the borrowed value of a record made into the owned
// value an extension receives.
#pragma once

#include "sql/core/ext/ext_value.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {

// The extension interface's value: text and blobs copied, the text subtype not passed on. Text bytes
// that are not valid UTF-8 (a damaged file) are passed with each invalid byte replaced by U+FFFD.
ExtValue to_ffi(const ValueRef& value);

}  // namespace quorl::core
