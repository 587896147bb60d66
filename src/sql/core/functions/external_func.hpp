// ExternalFunc: the record of a function that an extension registered on a connection: its name and its
// entry points, either one scalar entry or the three callbacks of an aggregate. The connection's function
// table and every resolved call that names the function share one record (std::shared_ptr); the record
// itself is immutable after registration, so sharing it across threads needs no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "sql/core/abi/ext_value.hpp"

namespace quorl::core {

// A scalar entry point: `argc` values at `argv` (null when argc is 0); returns one value, a failure being a
// value of the error type.
using ScalarFunction = ExtValue (*)(std::int32_t argc, const ExtValue* argv);

// The callbacks of an aggregate: init returns an opaque state; step receives it with the declared argument
// count and that many values (no array when the count is 0); finalize returns the result, which may be an
// error value.
using AggregateInit = void* (*)();
using AggregateStep = void (*)(void* state, std::int32_t argc, const ExtValue* argv);
using AggregateFinalize = ExtValue (*)(void* state);

struct ExternalScalar {
  ScalarFunction call = nullptr;
};

struct ExternalAggregate {
  std::int32_t argc = 0;  // the declared argument count
  AggregateInit init = nullptr;
  AggregateStep step = nullptr;
  AggregateFinalize finalize = nullptr;
};

struct ExternalFunc {
  std::string name;
  std::variant<ExternalScalar, ExternalAggregate> implementation;

  bool is_aggregate() const noexcept { return implementation.index() == 1; }
};

using ExternalFuncRef = std::shared_ptr<const ExternalFunc>;

}  // namespace quorl::core
