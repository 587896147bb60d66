#include "sql/core/functions/agg_func.hpp"

namespace quorl::core {

const char* AggFunc::as_str() const noexcept {
  switch (kind_) {
    case Kind::Avg: return "avg";
    case Kind::Count:
    case Kind::Count0: return "count";
    case Kind::GroupConcat: return "group_concat";
    case Kind::Max: return "max";
    case Kind::Min: return "min";
    case Kind::StringAgg: return "string_agg";
    case Kind::Sum: return "sum";
    case Kind::Total: return "total";
    case Kind::JsonbGroupArray: return "jsonb_group_array";
    case Kind::JsonGroupArray: return "json_group_array";
    case Kind::JsonbGroupObject: return "jsonb_group_object";
    case Kind::JsonGroupObject: return "json_group_object";
    case Kind::External: return "extension function";
  }
  return "extension function";
}

}  // namespace quorl::core
