/*
 * Carries values both ways across the extension interface, as copies. Going out, the kind of the
 * ValueRef selects the ExtValue constructor; coming back, the numeric type code selects an engine
 * value or an ExtensionError. from_ffi owns its argument from its first line, so callers must not
 * release it afterwards.
 */
#include "sql/core/ext/value_ffi.hpp"

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/types/numeric.hpp"

namespace quorl::core {

using meridra::common::Err;

ExtValue to_ffi(ValueRef v) {
  switch (v.kind()) {
    case ValueKind::Null: return ExtValue::null();
    case ValueKind::Integer: return ExtValue::integer(v.as_integer());
    case ValueKind::Float: return ExtValue::real(v.as_float());
    case ValueKind::Text: {
      std::string_view bytes = v.as_text().bytes;
      // Valid text goes out directly; only damaged bytes need a repaired string built first.
      if (meridra::common::is_valid_utf8(bytes)) return ExtValue::from_text(bytes);
      return ExtValue::from_text(meridra::common::to_utf8_lossy(bytes));
    }
    case ValueKind::Blob: return ExtValue::from_blob(v.as_blob());
  }
  return ExtValue::null();
}

ExtValue to_ffi(const Value& v) { return to_ffi(ValueRef::of(v)); }

EngineResult<Value> from_ffi(ExtValue v) {
  UniqueExtValue owner(v);
  const ExtValue& e = owner.get();
  switch (e.value_type) {
    case 0: return Value::null();
    case 1:
    case 2:
      // An extension's NaN is NULL, as every result that is not a number is.
      return e.value_type == 1 ? Value::integer(*e.to_integer()) : Numeric::real(*e.to_float()).to_value();
    case 3:
      if (!e.value.box) return Value::null();
      // The text is copied into a string of its own before owner releases the box on return.
      return Value::text(std::string(e.text()), e.text_subtype() != 0 ? TextSubtype::Json : TextSubtype::Text);
    case 4: {
      if (!e.value.box) return Value::null();
      auto b = e.blob();
      return Value::blob(Blob(b.begin(), b.end()));
    }
    case 5: {
      auto parts = e.to_error();
      if (!parts) return Value::null();
      std::string message = parts->message ? std::move(*parts->message) : result_code_text(parts->code);
      return Err{EngineError(EngineError::Kind::ExtensionError, std::move(message))};
    }
    default:
      // A type code of 9, for example, gives "invalid value type 9".
      return Err{EngineError(EngineError::Kind::ExtensionError,
                             "invalid value type " + meridra::common::format_int(e.value_type))};
  }
}

}  // namespace quorl::core
