/*
 * Routes each JSON function to its implementation after checking the argument count.
 * Implementations that index args directly depend on that check, while those that take the whole
 * list deal with short or empty lists themselves. The json_ and jsonb_ forms of a function mostly
 * share one implementation and differ in a flag or result mode chosen here.
 */
#include "sql/core/json/functions/dispatch.hpp"

#include "sql/core/json/functions/construct.hpp"
#include "sql/core/json/functions/modify.hpp"
#include "sql/core/json/functions/query.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

EngineError wrong_count(JsonFunc f) {
  return EngineError::parse(std::string("wrong number of arguments to function ") + f.sql_name() + "()");
}

// The fewest arguments each function reads, and whether it reads exactly that many.
struct Arity {
  std::size_t min;
  bool exact;
};

// The default lets a call through with no arguments at all. A function whose case below reads
// args[0] or args[1] therefore needs an entry here, or an empty call would read past the end of
// the span. With exact unset, surplus arguments pass: json(1, 2) is accepted and the 2 is never
// read.
Arity arity(JsonFunc f) {
  switch (f) {
    case JsonFunc::Json:
    case JsonFunc::Jsonb:
    case JsonFunc::JsonArrayLength:
    case JsonFunc::JsonType:
    case JsonFunc::JsonErrorPosition:
    case JsonFunc::JsonValid:
    case JsonFunc::JsonPretty:
    case JsonFunc::JsonQuote: return {1, false};
    case JsonFunc::JsonArrowExtract:
    case JsonFunc::JsonArrowShiftExtract:
    case JsonFunc::JsonPatch:
    case JsonFunc::JsonbPatch: return {2, true};
    default: return {0, false};
  }
}

// The second argument when the call has one.
const Value* second(std::span<const Value> args) { return args.size() >= 2 ? &args[1] : nullptr; }

}  // namespace

EngineResult<Value> exec_json_function(JsonFunc f, std::span<const Value> args, JsonCache& cache) {
  const Arity a = arity(f);
  if (args.size() < a.min || (a.exact && args.size() != a.min)) return Err{wrong_count(f)};
  switch (f) {
    // A missing indent is what makes exec_json act as json(); json_pretty passes one even when its
    // second argument is absent.
    case JsonFunc::Json: return exec_json(args[0], std::nullopt);
    case JsonFunc::JsonPretty: return exec_json(args[0], json_pretty_indent(second(args)));
    case JsonFunc::Jsonb: return exec_jsonb(args[0], cache);
    case JsonFunc::JsonArray: return exec_json_array(args, false);
    case JsonFunc::JsonbArray: return exec_json_array(args, true);
    case JsonFunc::JsonObject: return exec_json_object(args, false);
    case JsonFunc::JsonbObject: return exec_json_object(args, true);
    case JsonFunc::JsonQuote: return exec_json_quote(args[0]);
    case JsonFunc::JsonExtract:
    case JsonFunc::JsonbExtract:
      // Extraction has no minimum in arity, so the empty call must be answered before args[0] and
      // subspan(1) are used.
      if (args.empty()) return Value::null();
      return exec_json_extract(args[0], args.subspan(1), cache);
    case JsonFunc::JsonArrowExtract: return exec_json_arrow_extract(args[0], args[1], cache);
    case JsonFunc::JsonArrowShiftExtract: return exec_json_arrow_shift_extract(args[0], args[1], cache);
    case JsonFunc::JsonType: return exec_json_type(args[0], second(args));
    case JsonFunc::JsonArrayLength: return exec_json_array_length(args[0], second(args), cache);
    case JsonFunc::JsonValid: return exec_json_valid(args[0]);
    case JsonFunc::JsonErrorPosition: return exec_json_error_position(args[0]);
    case JsonFunc::JsonPatch: return exec_json_patch(args[0], args[1], cache, false);
    case JsonFunc::JsonbPatch: return exec_json_patch(args[0], args[1], cache, true);
    case JsonFunc::JsonRemove: return exec_json_remove(args, cache, false);
    case JsonFunc::JsonbRemove: return exec_json_remove(args, cache, true);
    case JsonFunc::JsonSet:
    case JsonFunc::JsonbSet:
      // Zero is even, so json_set() without arguments fails here. The insert and replace forms
      // have no such test: with no arguments they return NULL, and with an even count
      // exec_json_edit ignores the unpaired last one.
      if (args.size() % 2 == 0) {
        return Err{EngineError(EngineError::Kind::Constraint, "json_set() needs an odd number of arguments")};
      }
      return exec_json_edit(args, cache, PathEditMode::Set,
                            f == JsonFunc::JsonSet ? JsonResultMode::Quoted : JsonResultMode::Binary);
    case JsonFunc::JsonInsert:
    case JsonFunc::JsonbInsert:
      return exec_json_edit(args, cache, PathEditMode::Insert,
                            f == JsonFunc::JsonInsert ? JsonResultMode::Quoted : JsonResultMode::Binary);
    case JsonFunc::JsonReplace:
    case JsonFunc::JsonbReplace:
      return exec_json_edit(args, cache, PathEditMode::Replace,
                            f == JsonFunc::JsonReplace ? JsonResultMode::Quoted : JsonResultMode::Binary);
  }
  // A function kind without a case in the switch ends up here as an internal error.
  return Err{EngineError::internal("unknown JSON function")};
}

}  // namespace quorl::core
