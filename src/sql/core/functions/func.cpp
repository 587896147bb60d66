/*
 * Answers questions about a resolved function by dispatching on the alternative its variant holds.
 * Names are collected through std::visit, while determinism switches on kind(), the variant's
 * index cast to Kind.
 */
#include "sql/core/functions/func.hpp"

#include "common/overloaded.hpp"

namespace quorl::core {

void Func::write_sql_name(std::string& out) const {
  std::visit(meridra::common::Overloaded{
                 [&](const AggFunc& f) { out += f.as_str(); },
                 [&](const ExternalFuncRef& f) { out += f->name; },
                 [&](const auto& f) { f.write_sql_name(out); },
             },
             v_);
}

std::string Func::sql_name() const {
  std::string out;
  write_sql_name(out);
  return out;
}

bool Func::is_deterministic() const noexcept {
  switch (kind()) {
    case Kind::Agg:
    case Kind::External: return false;
    case Kind::Scalar: return std::get<ScalarFunc>(v_).is_deterministic();
    case Kind::Math:
    case Kind::Vector:
    case Kind::Json:
    case Kind::AlterTable: return true;
  }
  // Reached only when kind() matches no enumerator, as for a valueless variant, whose npos index
  // narrows to 255.
  return false;
}

std::string Func::debug() const {
  // Indexed by the variant's position, so it must keep the order of Variant's alternatives: index
  // 2 gives "Math".
  static constexpr const char* kKindNames[] = {"Agg", "Scalar", "Math", "Vector", "Json", "AlterTable", "External"};
  std::string out = kKindNames[v_.index()];
  out += '(';
  std::visit(meridra::common::Overloaded{
                 [&](const ExternalFuncRef& f) { out += f->name; },
                 [&](const auto& f) { out += f.debug_name(); },
             },
             v_);
  out += ')';
  return out;
}

}  // namespace quorl::core
