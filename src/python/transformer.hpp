// PyTransformer: the payload of a Python Transformer, fixed at construction. Either a facade between two
// CRSs (which runs both directions and decides axis order and angle units) or a compiled pipeline program
// run directly.
// Read-only after construction, so batch loops on several threads may share it with the interpreter lock
// released.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "crs/crs.hpp"
#include "engine/core/pj.hpp"
#include "python/binding/py.hpp"
#include "python/binding/py_class.hpp"
#include "transformer/facade.hpp"

namespace meridra::python {

struct CrsToCrs {
  transformer::Facade facade;
  std::optional<std::array<double, 4>> area_of_interest;  // west, south, east, north as given
  crs::Crs source;
  crs::Crs target;
};

struct PipelineProgram {
  engine::Pj program;
  std::string text;
};

struct PyTransformer {
  using Backend = std::variant<CrsToCrs, PipelineProgram>;
  explicit PyTransformer(Backend b) : backend(std::move(b)) {}

  Backend backend;
  bool always_xy = false;
  std::string source_text;
  std::string target_text;
};

// The transform methods (defined beside the point road and the batch loops). `self` is a Transformer.
PyObject* transformer_transform(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_coordinate(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_point(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_xyz(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_transform_many(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* transformer_itransform(PyObject* self, PyObject* args, PyObject* kwargs);

}  // namespace meridra::python
