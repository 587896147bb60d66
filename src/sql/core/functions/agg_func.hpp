// AggFunc: the aggregate function kinds (an extension's aggregate carries its name), with their SQL names.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quorl::core {

class AggFunc {
 public:
  enum class Kind : std::uint8_t {
    Avg, Count, Count0, GroupConcat, Max, Min, StringAgg, Sum, Total,
    JsonbGroupArray, JsonGroupArray, JsonbGroupObject, JsonGroupObject, External,
  };

  AggFunc(Kind kind) : kind_(kind) {}  // NOLINT: the built-in kinds convert implicitly
  static AggFunc external(std::string name) {
    AggFunc f(Kind::External);
    f.external_name_ = std::move(name);
    return f;
  }

  Kind kind() const noexcept { return kind_; }
  // The extension aggregate's own name (External only).
  const std::string& external_name() const noexcept { return external_name_; }

  // "avg", "count" (Count and Count0), "group_concat" ... "extension function" for External.
  const char* as_str() const noexcept;

 private:
  Kind kind_;
  std::string external_name_;
};

}  // namespace quorl::core
