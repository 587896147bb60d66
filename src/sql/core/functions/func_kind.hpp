// FuncKind: the common shape of the built-in function enumerations (ScalarFunc, MathFunc, JsonFunc,
// VectorFunc, AlterTableFunc): a small value wrapping one variant, switchable as its enumeration, that
// knows its SQL name and its variant name from a table of FuncNames indexed by the variant.
#pragma once

#include <string>

namespace quorl::core {

struct FuncNames {
  const char* sql_name;
  const char* debug_name;
};

// `names` returns the table entry of a variant; the enumeration's values index that table.
template <class KindT, const FuncNames& (*names)(KindT) noexcept>
class FuncKind {
 public:
  using Kind = KindT;

  constexpr FuncKind(Kind kind) noexcept : kind_(kind) {}  // NOLINT: converts implicitly
  constexpr Kind kind() const noexcept { return kind_; }
  constexpr operator Kind() const noexcept { return kind_; }  // NOLINT: switch on the function directly

  const char* sql_name() const noexcept { return names(kind_).sql_name; }
  void write_sql_name(std::string& out) const { out += sql_name(); }
  // The variant name: "Abs", "LTrim", "JsonbSet".
  const char* debug_name() const noexcept { return names(kind_).debug_name; }

 private:
  Kind kind_;
};

}  // namespace quorl::core
