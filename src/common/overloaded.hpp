// Overloaded{lambdas...}: one visitor for std::visit built from a lambda per alternative.
#pragma once

namespace meridra::common {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace meridra::common
