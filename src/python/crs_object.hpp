// PyCRS: the payload of a Python CRS object (one Crs value, fixed at creation), and the conversions the
// other classes use to make and read CRS objects.
#pragma once

#include <optional>

#include "crs/crs.hpp"
#include "crs/wkt/wkt_read_back.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

struct PyCRS {
  crs::Crs value;
  // The WKT versions whose text of `value` is known to read back: checked at the first to_wkt() only.
  mutable crs::WktReadBackProof wkt_proof = {};
};

// A new CRS object holding the value; null with an exception set on failure.
PyObject* make_crs_object(crs::Crs value);

// A copy of the value when obj is a CRS object; none otherwise (no exception set).
std::optional<crs::Crs> crs_object_value(PyObject* obj);

}  // namespace meridra::python
