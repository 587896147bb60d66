// PyTransformer: the payload of a Python Transformer, fixed at construction: the facade every point goes
// through (between two CRSs, or over a compiled pipeline), which decides axis order and angle units.
// Read-only after construction, so batch loops on several threads may share it with the interpreter lock
// released.
#pragma once

#include <array>
#include <optional>

#include "crs/crs.hpp"
#include "python/binding/py.hpp"
#include "python/binding/py_class.hpp"
#include "transformer/facade.hpp"

namespace meridra::python {

struct PyTransformer {
  explicit PyTransformer(transformer::Facade f, std::optional<std::array<double, 4>> area = std::nullopt)
      : facade(std::move(f)), area_of_interest(area) {}

  transformer::Facade facade;
  std::optional<std::array<double, 4>> area_of_interest;  // west, south, east, north as given
};

// The facade between two CRSs with the CRS database open for the build (without it, from the CRS
// definitions alone); `kept` holds the identifications of sides that are CRS objects.
engine::OpResult<transformer::Facade> facade_between(const crs::Crs& source, const crs::Crs& target,
                                                     const crs::OperationOptions& options = {},
                                                     const transformer::KeptIdentifications& kept = {});

// The transform methods (defined beside the point road and the batch loop). `self` is a Transformer.
PyObject* transformer_transform(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_coordinate(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_point(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_xyz(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_many(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_itransform(PyObject* self, PyObject* args, PyObject* kwargs);

}  // namespace meridra::python
