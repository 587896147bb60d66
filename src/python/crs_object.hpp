// PyCRS: the payload of a Python CRS object (one Crs value, fixed at creation), and the conversions the
// other classes use to make and read CRS objects.
#pragma once

#include <memory>
#include <optional>

#include "crs/crs.hpp"
#include "crs/factory/kept_database_codes.hpp"
#include "crs/wkt/wkt_read_back.hpp"
#include "python/binding/py.hpp"
#include "python/stamp_check.hpp"

namespace meridra::python {

struct PyCRS {
  crs::Crs value;
  // The WKT versions whose text of `value` is known to read back: checked at the first to_wkt() only.
  mutable crs::WktReadBackProof wkt_proof = {};
  // Whether its stamped EPSG code counts (counted_epsg_code): found at the first call that shows the code
  // (to_epsg, str, repr, area_of_use) only, or known when the value was made from the code.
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
