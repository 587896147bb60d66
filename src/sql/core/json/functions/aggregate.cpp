/*
 * Folds the rows of a group into one flat buffer, so that a row costs an append and the
 * container's size is written once, at the end. The finalizer reads the container type back from
 * the first byte, which is why it is not told whether the group is an array or an object.
 */
#include "sql/core/json/functions/aggregate.hpp"

#include "sql/core/json/conversion.hpp"

namespace quorl::core {

using meridra::common::Err;

EngineStatus json_group_step(Blob& acc, std::span<const Value> args, bool object) {
  const std::size_t needed = object ? 2 : 1;
  if (args.size() < needed) {
    return Err{EngineError::parse(std::string("wrong number of arguments to function ") +
                                  (object ? "json_group_object" : "json_group_array") + "()")};
  }
  if (object && !args[0].is_text()) {
    return Err{EngineError(EngineError::Kind::Constraint, "json_group_object() labels must be TEXT")};
  }
  // A failed row leaves the accumulator as it was.
  const std::size_t size = acc.size();
  if (acc.empty())
    acc.push_back(static_cast<std::uint8_t>(object ? JsonbElementType::Object : JsonbElementType::Array));
  auto st =
      object ? append_jsonb_from_value(acc, args[0], TextConversion::Quote) : EngineStatus(meridra::common::Unit{});
  if (st.ok()) st = append_jsonb_from_value(acc, args[needed - 1], TextConversion::ParseIfJson);
  // This also takes back a label whose value failed, and the placeholder if this was the first
  // row.
  if (!st.ok()) acc.resize(size);
  return st;
}

EngineResult<Value> finalize_json_group(const Blob& accumulated, bool binary) {
  JsonbValue buf = accumulated;
  MERIDRA_TRY(const JsonbElementType type, check_jsonb_root(buf));
  // Everything after the placeholder is payload: rows 1 and 2 give 0B 13 31 13 32, so the size is
  // 4 and the header becomes 4B.
  MERIDRA_CHECK(place_jsonb_header(buf, 0, type, buf.size() - 1, false));
  return jsonb_to_value(std::move(buf), type, binary ? JsonResultMode::Binary : JsonResultMode::Element);
}

}  // namespace quorl::core
