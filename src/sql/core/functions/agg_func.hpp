// AggFunc: the aggregate function kinds, stepped and finished by the aggregation instructions. An
// extension's aggregate carries its name and a shared copy of its callbacks, taken when the call is planned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sql/core/functions/external_func.hpp"

namespace quorl::core {

class AggFunc {
 public:
  enum Kind : std::uint8_t {
    Avg, Count, Count0, GroupConcat, Max, Min, StringAgg, Sum, Total,
    JsonbGroupArray, JsonGroupArray, JsonbGroupObject, JsonGroupObject, External,
  };

  AggFunc(Kind kind) : kind_(kind) {}  // NOLINT: the built-in kinds convert implicitly
  static AggFunc external(std::string name, std::shared_ptr<const ExternalAggregate> implementation) {
    AggFunc f(External);
    f.external_name_ = std::move(name);
    f.external_ = std::move(implementation);
    return f;
  }

  Kind kind() const noexcept { return kind_; }
  // The extension aggregate's own name and callbacks (External only; empty and null otherwise).
  const std::string& external_name() const noexcept { return external_name_; }
  const std::shared_ptr<const ExternalAggregate>& external() const noexcept { return external_; }

  // "avg", "count" (Count and Count0), "group_concat" ... "extension function" for External.
  const char* as_str() const noexcept;
  // The variant name: "Avg", "Count0", "External".
  const char* debug_name() const noexcept;

  // Same kind; two external aggregates are equal when they share one record.
  bool operator==(const AggFunc& o) const noexcept { return kind_ == o.kind_ && external_ == o.external_; }

 private:
  Kind kind_;
  std::string external_name_;
  std::shared_ptr<const ExternalAggregate> external_;
};

}  // namespace quorl::core
