/*
 * Maps a function name and argument count to a Func in two stages. resolve_counted handles the
 * names for which the count matters and gives a final answer for them, either a function or an
 * error. Other names go to a table built on first use from the function kind lists, which ignores
 * the count. The order matters: the table also holds max, min, nullif and timediff as plain
 * scalars, and looking there first would bypass their count rules.
 */
#include "sql/core/functions/resolve_function.hpp"

#include <optional>
#include <string>
#include <unordered_map>

namespace quorl::core {

namespace {

using Err = meridra::common::Err<EngineError>;

Err no_such_function(std::string_view name) {
  return Err{EngineError::parse("no such function: " + std::string(name))};
}

Err wrong_count(std::string_view name) {
  return Err{EngineError::parse("wrong number of arguments to function " + std::string(name) + "()")};
}

// The names whose result or acceptance depends on the argument count. nullopt: not one of them.
std::optional<EngineResult<Func>> resolve_counted(std::string_view name, std::uint64_t n) {
  // Shared by the aggregates that accept a single argument: sum(x) resolves, while sum() and
  // sum(x, y) give the wrong-count error.
  auto exactly_one = [&](AggFunc::Kind k) -> EngineResult<Func> {
    if (n == 1) return Func(AggFunc(k));
    return wrong_count(name);
  };
  if (name == "avg") return exactly_one(AggFunc::Avg);
  if (name == "sum") return exactly_one(AggFunc::Sum);
  if (name == "total") return exactly_one(AggFunc::Total);
  if (name == "count") {
    if (n == 0) return EngineResult<Func>(Func(AggFunc(AggFunc::Count0)));
    if (n == 1) return EngineResult<Func>(Func(AggFunc(AggFunc::Count)));
    return EngineResult<Func>(wrong_count(name));
  }
  // max(x) is the aggregate over rows, max(a, b) the scalar over its arguments, and max() an
  // error.
  if (name == "max" || name == "min") {
    bool is_max = name == "max";
    if (n == 1) return EngineResult<Func>(Func(AggFunc(is_max ? AggFunc::Max : AggFunc::Min)));
    if (n >= 2) return EngineResult<Func>(Func(ScalarFunc(is_max ? ScalarFunc::Max : ScalarFunc::Min)));
    return EngineResult<Func>(wrong_count(name));
  }
  if (name == "group_concat") {
    if (n == 1 || n == 2) return EngineResult<Func>(Func(AggFunc(AggFunc::GroupConcat)));
    return EngineResult<Func>(wrong_count(name));
  }
  if (name == "string_agg") {
    if (n == 2) return EngineResult<Func>(Func(AggFunc(AggFunc::StringAgg)));
    return EngineResult<Func>(wrong_count(name));
  }
  if (name == "timediff") {
    if (n == 2) return EngineResult<Func>(Func(ScalarFunc(ScalarFunc::TimeDiff)));
    return EngineResult<Func>(wrong_count(name));
  }
  if (name == "nullif") {
    if (n == 2) return EngineResult<Func>(Func(ScalarFunc(ScalarFunc::Nullif)));
    // Unlike its neighbours, nullif with a bad count is reported as an unknown name.
    return EngineResult<Func>(no_such_function(name));
  }
  return std::nullopt;
}

// Every name that resolves whatever the count.
const std::unordered_map<std::string_view, Func>& any_count_names() {
  // Built once, and the language makes that initialisation thread-safe. The keys are views, so the
  // names behind them must live as long as the table.
  static const std::unordered_map<std::string_view, Func> table = [] {
    std::unordered_map<std::string_view, Func> t;
    t.emplace("json_group_array", Func(AggFunc(AggFunc::JsonGroupArray)));
    t.emplace("jsonb_group_array", Func(AggFunc(AggFunc::JsonbGroupArray)));
    t.emplace("json_group_object", Func(AggFunc(AggFunc::JsonGroupObject)));
    t.emplace("jsonb_group_object", Func(AggFunc(AggFunc::JsonbGroupObject)));
    // Walks the kinds by number, which works because the enumerators run from 0 to kCount - 1
    // without gaps. emplace keeps the earlier entry if a name comes twice, so the order of these
    // loops decides which function wins.
    for (int i = 0; i < ScalarFunc::kCount; ++i) {
      ScalarFunc f(static_cast<ScalarFuncKind>(i));
      if (f == ScalarFunc::Cast) continue;
      t.emplace(f == ScalarFunc::Like ? std::string_view("like") : std::string_view(f.sql_name()), Func(f));
    }
    for (int i = 0; i < MathFunc::kCount; ++i) {
      MathFunc f(static_cast<MathFuncKind>(i));
      t.emplace(f.sql_name(), Func(f));
    }
    for (int i = 0; i < JsonFunc::kCount; ++i) {
      JsonFunc f(static_cast<JsonFuncKind>(i));
      // The two arrow kinds are left out, so a call cannot reach them by name.
      if (f == JsonFunc::JsonArrowExtract || f == JsonFunc::JsonArrowShiftExtract) continue;
      t.emplace(f.sql_name(), Func(f));
    }
    for (int i = 0; i < VectorFunc::kCount; ++i) {
      VectorFunc f(static_cast<VectorFuncKind>(i));
      t.emplace(f.sql_name(), Func(f));
    }
    return t;
  }();
  return table;
}

}  // namespace

EngineResult<Func> resolve_function(std::string_view name, std::uint64_t arg_count) {
  // An error inside the optional is still an answer and is returned as it is; only an empty
  // optional leads on to the table.
  if (std::optional<EngineResult<Func>> counted = resolve_counted(name, arg_count)) return std::move(*counted);
  const auto& table = any_count_names();
  auto it = table.find(name);
  if (it == table.end()) return no_such_function(name);
  return it->second;
}

}  // namespace quorl::core
