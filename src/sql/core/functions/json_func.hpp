// JsonFunc: the JSON functions (all deterministic) with their SQL names. The two arrow variants have no
// function name: the translator makes them from the -> and ->> operators. Their bodies are the JSON
// subsystem's; this is only the catalogue entry.
#pragma once

#include <cstdint>

#include "sql/core/functions/func_kind.hpp"

namespace quorl::core {

// X(variant, SQL name)
#define QUORL_JSON_FUNCS(X)                                                                            \
  X(Json, "json") X(Jsonb, "jsonb") X(JsonArray, "json_array") X(JsonbArray, "jsonb_array")            \
  X(JsonArrayLength, "json_array_length") X(JsonArrowExtract, "->") X(JsonArrowShiftExtract, "->>")    \
  X(JsonExtract, "json_extract") X(JsonbExtract, "jsonb_extract") X(JsonObject, "json_object")         \
  X(JsonbObject, "jsonb_object") X(JsonType, "json_type") X(JsonErrorPosition, "json_error_position")  \
  X(JsonValid, "json_valid") X(JsonPatch, "json_patch") X(JsonbPatch, "jsonb_patch")                   \
  X(JsonRemove, "json_remove") X(JsonbRemove, "jsonb_remove") X(JsonReplace, "json_replace")           \
  X(JsonbReplace, "jsonb_replace") X(JsonInsert, "json_insert") X(JsonbInsert, "jsonb_insert")         \
  X(JsonPretty, "json_pretty") X(JsonSet, "json_set") X(JsonbSet, "jsonb_set") X(JsonQuote, "json_quote")

#define QUORL_X(variant, name) variant,
enum class JsonFuncKind : std::uint8_t { QUORL_JSON_FUNCS(QUORL_X) };
#undef QUORL_X

const FuncNames& json_func_names(JsonFuncKind kind) noexcept;

class JsonFunc : public FuncKind<JsonFuncKind, &json_func_names> {
 public:
  using enum JsonFuncKind;
  using FuncKind::FuncKind;
  static constexpr int kCount = static_cast<int>(JsonQuote) + 1;
};

}  // namespace quorl::core
