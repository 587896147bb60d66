// Func: one resolved SQL function, the operand of the Function, AggStep and AggFinal instructions
// (inside a FuncCtx). Built-in kinds are small enumerations; an extension's function is a shared handle
// to its registration record, so copying a Func shares the record. Plain value; no synchronisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "sql/core/functions/agg_func.hpp"
#include "sql/core/functions/alter_table_func.hpp"
#include "sql/core/functions/external_func.hpp"
#include "sql/core/functions/json_func.hpp"
#include "sql/core/functions/math_func.hpp"
#include "sql/core/functions/scalar_func.hpp"
#include "sql/core/functions/vector_func.hpp"
#include "sql/core/types/collation.hpp"

namespace quorl::core {

class Func {
 public:
  // Variant order: Agg, Scalar, Math, Vector, Json, AlterTable, External.
  using Variant = std::variant<AggFunc, ScalarFunc, MathFunc, VectorFunc, JsonFunc, AlterTableFunc, ExternalFuncRef>;
  enum class Kind : std::uint8_t { Agg, Scalar, Math, Vector, Json, AlterTable, External };

  Func(AggFunc f) : v_(std::move(f)) {}           // NOLINT: each kind converts implicitly
  Func(ScalarFunc f) : v_(f) {}                   // NOLINT
  Func(MathFunc f) : v_(f) {}                     // NOLINT
  Func(VectorFunc f) : v_(f) {}                   // NOLINT
  Func(JsonFunc f) : v_(f) {}                     // NOLINT
  Func(AlterTableFunc f) : v_(f) {}               // NOLINT
  // requires: a non-null record
  Func(ExternalFuncRef f) : v_(std::move(f)) {}  // NOLINT
  // The variants themselves convert too: Func f = ScalarFunc::Abs;
  Func(AggFunc::Kind k) : v_(AggFunc(k)) {}              // NOLINT
  Func(ScalarFuncKind k) : v_(ScalarFunc(k)) {}          // NOLINT
  Func(MathFuncKind k) : v_(MathFunc(k)) {}              // NOLINT
  Func(VectorFuncKind k) : v_(VectorFunc(k)) {}          // NOLINT
  Func(JsonFuncKind k) : v_(JsonFunc(k)) {}              // NOLINT
  Func(AlterTableFuncKind k) : v_(AlterTableFunc(k)) {}  // NOLINT

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  const Variant& variant() const noexcept { return v_; }

  // The payload of the matching kind, or null.
  const AggFunc* agg() const noexcept { return std::get_if<AggFunc>(&v_); }
  const ScalarFunc* scalar() const noexcept { return std::get_if<ScalarFunc>(&v_); }
  const MathFunc* math() const noexcept { return std::get_if<MathFunc>(&v_); }
  const VectorFunc* vector() const noexcept { return std::get_if<VectorFunc>(&v_); }
  const JsonFunc* json() const noexcept { return std::get_if<JsonFunc>(&v_); }
  const AlterTableFunc* alter_table() const noexcept { return std::get_if<AlterTableFunc>(&v_); }
  const ExternalFunc* external() const noexcept {
    const ExternalFuncRef* r = std::get_if<ExternalFuncRef>(&v_);
    return r ? r->get() : nullptr;
  }

  // The SQL name: AggFunc::as_str for aggregates, the registered name for extension functions, the
  // payload's own name otherwise ("like(2)" for like). Used in messages and EXPLAIN.
  void write_sql_name(std::string& out) const;
  std::string sql_name() const;

  // Aggregates and extension functions are never deterministic; scalar functions by their table; math,
  // vector, JSON and ALTER TABLE functions always.
  bool is_deterministic() const noexcept;

  // "Agg(Count0)", "Scalar(Abs)", "Math(Log)", "External(name)".
  std::string debug() const;

  // Same kind and payload; extension functions are equal when they share one record.
  bool operator==(const Func& o) const noexcept { return v_ == o.v_; }

 private:
  Variant v_;
};

// The function operand of the Function instruction: the function and the number of arguments written at
// the call (0 when the call has no argument list), and for the functions that compare their arguments
// (the scalar min and max, nullif) the collation texts compare under, none for Binary.
struct FuncCtx {
  Func func;
  std::uint64_t arg_count = 0;
  std::optional<Collation> collation;

  bool operator==(const FuncCtx&) const = default;
};

}  // namespace quorl::core
