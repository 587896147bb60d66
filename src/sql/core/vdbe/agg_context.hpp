// AggContext: the accumulator an aggregate builds up in its register between the first AggStep of a group
// and AggFinal. Copying copies the accumulated values. One statement's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "sql/core/functions/external_func.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core::vdbe {

// The running sum of sum(), total() and avg(): exact in 64-bit integers while every value so far was an
// integer, in double precision from the first real on (and, for total and avg, from an integer overflow).
struct SumAccumulator {
  std::int64_t integer = 0;
  double real = 0.0;
  bool is_real = false;
  std::int64_t count = 0;  // non-NULL values folded in

  double as_double() const noexcept { return is_real ? real : static_cast<double>(integer); }
};

class AggContext {
 public:
  struct Avg {
    SumAccumulator sum;
  };
  struct Sum {
    SumAccumulator sum;
  };
  struct Count {
    std::int64_t count = 0;
  };
  struct Max {
    std::optional<Value> best;
  };
  struct Min {
    std::optional<Value> best;
  };
  // group_concat and string_agg: the text so far; `started` once a non-NULL value was appended (the first
  // value may be the empty text, which still counts).
  struct GroupConcat {
    std::string text;
    bool started = false;
  };
  // The four JSON group aggregates: a JSONB array or object header byte followed by the elements.
  struct JsonGroup {
    Blob bytes;
  };
  // An extension's aggregate: the state its init callback returned, its callbacks, and the result of
  // its finalize callback once called (finalize runs at most once per group).
  struct External {
    void* state = nullptr;
    std::shared_ptr<const ExternalAggregate> callbacks;
    std::optional<Value> finalized;
  };
  using Storage = std::variant<Avg, Sum, Count, Max, Min, GroupConcat, JsonGroup, External>;

  AggContext() = default;
  explicit AggContext(Storage s) : v_(std::move(s)) {}

  const Storage& storage() const noexcept { return v_; }
  Storage& storage() noexcept { return v_; }
  // "Avg", "Sum", ... with the accumulated state.
  std::string debug() const;

 private:
  Storage v_;
};

}  // namespace quorl::core::vdbe
