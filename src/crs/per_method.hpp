// Something kept for each method of the method table (epsg_methods), each method's made when first asked
// for: a process reads the conversions of a few methods, and filing every method's at its first text cost
// that text (or the first to_wkt, which reads its text back) a third of a millisecond. Thread-safe; never
// destroyed (a transformer may be built while the interpreter exits).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "crs/epsg_methods.hpp"

namespace meridra::crs {

template <class T>
class PerMethod {
 public:
  // The entry of epsg_methods()[m], made by `make(m)` at the first call for it.
  // requires: m < epsg_methods().size().
  template <class Make>
  const T& of(std::size_t m, Make&& make) {
    Slot& slot = slots_[m];
    std::call_once(slot.made, [&] { slot.value = make(m); });
    return slot.value;
  }
  // A table of entries for every method, none made yet.
  static PerMethod& over_methods() { return *new PerMethod(epsg_methods().size()); }

 private:
  explicit PerMethod(std::size_t size) : slots_(new Slot[size]) {}
  struct Slot {
    std::once_flag made;
    T value;
  };
  std::unique_ptr<Slot[]> slots_;
};

// The place of `method` in the method table; none for a method that is no row of it (std::less orders
// pointers to anything else too).
inline std::optional<std::size_t> method_table_index(const EpsgMethod* method) noexcept {
  const std::span<const EpsgMethod> methods = epsg_methods();
  const std::less<const void*> before;
  if (method == nullptr || before(method, methods.data()) || !before(method, methods.data() + methods.size())) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(method - methods.data());
}

}  // namespace meridra::crs
