// PyCRS: the payload of a Python CRS object (one Crs value, fixed at creation), and the conversions the
// other classes use to make and read CRS objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "crs/crs.hpp"
#include "crs/factory/kept_database_codes.hpp"
#include "crs/wkt/wkt_read_back.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// Whether the stamped EPSG code of a CRS value that never changes computes as the value does
// (crs::stamp_holds): looked up once, kept. Any thread: two that look at once find the same answer.
class StampCheck {
 public:
  StampCheck() = default;
  StampCheck(const StampCheck& other) noexcept : state_(other.state_.load()) {}
  StampCheck& operator=(const StampCheck& other) noexcept {
    state_.store(other.state_.load());
    return *this;
  }

  // None until it is known.
  std::optional<bool> known() const noexcept {
    const std::uint8_t s = state_.load(std::memory_order_acquire);
    if (s == kUnknown) return std::nullopt;
    return s == kHolds;
  }
  void keep(bool holds) noexcept { state_.store(holds ? kHolds : kFails, std::memory_order_release); }

 private:
  static constexpr std::uint8_t kUnknown = 0, kHolds = 1, kFails = 2;
  std::atomic<std::uint8_t> state_{kUnknown};
};

struct PyCRS {
  crs::Crs value;
  // The WKT versions whose text of `value` is known to read back: checked at the first to_wkt() only.
  mutable crs::WktReadBackProof wkt_proof = {};
  // Whether its stamped EPSG code may be given: found at the first to_epsg() only.
  mutable StampCheck stamp = {};
  // The dataset CRS that identification found `value` to be, kept at its first transformer for the others.
  std::shared_ptr<crs::KeptDatabaseCodes> kept_codes = std::make_shared<crs::KeptDatabaseCodes>();
};

// A new CRS object holding the value; null with an exception set on failure.
PyObject* make_crs_object(crs::Crs value);

// A copy of the value when obj is a CRS object; none otherwise (no exception set).
std::optional<crs::Crs> crs_object_value(PyObject* obj);

// Where a CRS object keeps its identification; nullptr for anything else (no exception set).
std::shared_ptr<crs::KeptDatabaseCodes> crs_object_kept_codes(PyObject* obj);

}  // namespace meridra::python
