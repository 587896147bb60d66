/*
 * Gives the SQL name and the variant name of an aggregate kind; an extension's aggregate gets a
 * fixed text from both, not its own name.
 */
#include "sql/core/functions/agg_func.hpp"

namespace quorl::core {

const char* AggFunc::as_str() const noexcept {
  switch (kind_) {
    case Avg: return "avg";
    case Count:
    case Count0: return "count";
    case GroupConcat: return "group_concat";
    case Max: return "max";
    case Min: return "min";
    case StringAgg: return "string_agg";
    case Sum: return "sum";
    case Total: return "total";
    case JsonbGroupArray: return "jsonb_group_array";
    case JsonGroupArray: return "json_group_array";
    case JsonbGroupObject: return "jsonb_group_object";
    case JsonGroupObject: return "json_group_object";
    case External: return "extension function";
  }
  // Reached only if kind_ holds a value outside the enumerators.
  return "extension function";
}

const char* AggFunc::debug_name() const noexcept {
  // Indexed by the kind's value, so the order must match enum Kind: Count0 is 2 and reads
  // kNames[2].
  static constexpr const char* kNames[] = {
      "Avg", "Count", "Count0", "GroupConcat", "Max", "Min", "StringAgg", "Sum", "Total",
      "JsonbGroupArray", "JsonGroupArray", "JsonbGroupObject", "JsonGroupObject", "External",
  };
  return kNames[kind_];
}

}  // namespace quorl::core
