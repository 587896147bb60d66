// Whether a BLOB given to a JSON function holds JSONB. It must be exactly one element that fills the
// blob, and every element in it must be whole: a valid header, a payload inside its container, no payload
// for null, true and false, number text of its number kind, UTF-8 text whose escapes are those of its
// text kind, and in an object a text key before every value. Anything else is "malformed JSON", never
// read as whatever its first bytes would make of it.
#pragma once

#include "sql/core/json/jsonb/types.hpp"

namespace quorl::core {

// The root's type, or ParseError "malformed JSON".
EngineResult<JsonbElementType> check_jsonb_blob(JsonbBytes bytes);

}  // namespace quorl::core
