// The transform methods of Transformer: single points (transform with scalars, transform_point,
// transform_xyz, transform_coordinate) and batches (transform with array-likes, itransform,
// transform_many). Inputs are read with the interpreter lock held, the loop runs without it, and the
// results are built with it again.
#include <algorithm>
#include <string>
#include <vector>

#include "python/batch.hpp"
#include "python/binding/args.hpp"
#include "python/binding/array_read.hpp"
#include "python/binding/gil.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/passed_on.hpp"
#include "python/binding/py_ref.hpp"
#include "python/coordinate.hpp"
#include "python/errors.hpp"
#include "python/point_road.hpp"
#include "python/transformer.hpp"

namespace meridra::python {
namespace {

// direction, radians and errcheck, converted by the binding layer.
struct PointOptions {
  std::optional<std::string> direction;
  bool radians = false;
  bool errcheck = false;
};

bool read_options(PyObject* direction, PyObject* radians, PyObject* errcheck, PointOptions& out) {
  std::string text;
  bool present = false;
  if (!arg_to_optional_string(direction, "direction", text, present)) return false;
  if (present) out.direction = std::move(text);
  if (radians != nullptr && !arg_to_bool(radians, "radians", out.radians)) return false;
  if (errcheck != nullptr && !arg_to_bool(errcheck, "errcheck", out.errcheck)) return false;
  return true;
}

bool parse(const PointOptions& o, Direction& out) {
  common::Result<Direction, PendingError> d = parse_direction(o.direction);
  if (!d.ok()) {
    d.error().raise();
    return false;
  }
  out = *d;
  return true;
}

// Runs body(payload) under a shared borrow of the transformer.
template <class F>
PyObject* with_transformer(PyObject* self, F&& body) {
  return with_shared_payload<PyTransformer>(self, std::forward<F>(body));
}

// One point along the road; a message raises ProjError with exactly that message.
bool one_point(const PyTransformer& t, engine::Coord3& p, bool three_d, Direction d, const PointOptions& o) {
  common::Result<engine::Coord3, std::string> done =
      finish_point_result(transform_one_point(t.facade, p, three_d, d, o.radians), three_d, o.errcheck);
  if (!done.ok()) {
    proj_error_from(std::move(done).error()).raise();
    return false;
  }
  p = *done;
  return true;
}

// Runs the batch loop over n points without the interpreter lock; raises "point {}: {}" on a failing
// point, counting from `first` (where these points start in the caller's arrays).
bool run_batch(const PyTransformer& t, double* xs, double* ys, double* zs, std::size_t n, std::size_t first,
               Direction d, const PointOptions& o) {
  std::optional<PointFailure> failure = without_interpreter_lock(
      [&] { return transform_arrays_in_place(t.facade, xs, ys, zs, n, d, o.radians, o.errcheck); });
  if (failure) {
    failure->index += first;
    point_error(*failure).raise();
    return false;
  }
  return true;
}

bool run_batch(const PyTransformer& t, std::vector<double>& xs, std::vector<double>& ys, std::vector<double>* zs,
               Direction d, const PointOptions& o) {
  return run_batch(t, xs.data(), ys.data(), zs != nullptr ? zs->data() : nullptr, xs.size(), 0, d, o);
}

// The values of one axis of transform(): a float64 buffer read where it lies, or the items read one
// by one into a vector.
struct AxisValues {
  DoubleBuffer buffer;
  std::vector<double> read;
  const double* data = nullptr;
  std::size_t size = 0;
};

// Values that are no numbers, or no sequence of them (the TypeError of a conversion, the OverflowError of
// an integer past the doubles), raise the ProjError `message`; whatever else reading them raised (an
// interrupt, MemoryError, the values' own exception) is passed on unchanged.
bool read_axis(PyObject* obj, AxisValues& out, const char* message) {
  const PyResult<bool> held = out.buffer.hold(obj);
  if (!held.ok()) return false;
  if (*held) {
    out.data = out.buffer.data();
    out.size = out.buffer.size();
    return true;
  }
  if (read_number_array(obj, out.read)) {
    out.data = out.read.data();
    out.size = out.read.size();
    return true;
  }
  if (!clear_failure_of({PyExc_TypeError, PyExc_OverflowError})) return false;
  raise_proj_error(message);
  return false;
}

// Points per round of copy, transform and result building: the round's values stay in the processor's
// cache from one step to the next, and no array as long as the input is made beside the result lists.
constexpr std::size_t kArrayRound = 8192;

PyObject* transform_arrays(const PyTransformer& t, PyObject* xx, PyObject* yy, PyObject* zz, Direction d,
                           const PointOptions& o) {
  AxisValues xs, ys, zs;
  if (!read_axis(xx, xs, "x must be a number or a sequence/array of numbers")) return nullptr;
  if (!read_axis(yy, ys, "y must be a number or a sequence/array of numbers")) return nullptr;
  if (xs.size != ys.size) {
    return raise_proj_error("x and y must have equal length (" + std::to_string(xs.size) +
                            " != " + std::to_string(ys.size) + ")");
  }
  const bool three_d = zz != nullptr && zz != Py_None;
  if (three_d) {
    if (!read_axis(zz, zs, "z must be a sequence/array of numbers")) return nullptr;
    if (zs.size != xs.size) {
      return raise_proj_error("z must have the same length as x (" + std::to_string(zs.size) +
                              " != " + std::to_string(xs.size) + ")");
    }
  }
  const std::size_t n = xs.size;
  const AxisValues* axes[3] = {&xs, &ys, &zs};
  const std::size_t dims = three_d ? 3 : 2;
  PyRef lists[3];
  for (std::size_t a = 0; a < dims; ++a) {
    lists[a] = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(n)));
    if (!lists[a]) return nullptr;
  }
  // The inputs stay as they are: each round works on its own copy of their values.
  std::vector<double> round[3];
  for (std::size_t a = 0; a < dims; ++a) round[a].resize(std::min(n, kArrayRound));
  for (std::size_t first = 0; first < n; first += kArrayRound) {
    const std::size_t count = std::min(kArrayRound, n - first);
    for (std::size_t a = 0; a < dims; ++a) {
      std::copy(axes[a]->data + first, axes[a]->data + first + count, round[a].data());
    }
    if (!run_batch(t, round[0].data(), round[1].data(), three_d ? round[2].data() : nullptr, count, first, d, o)) {
      return nullptr;
    }
    for (std::size_t a = 0; a < dims; ++a) {
      for (std::size_t k = 0; k < count; ++k) {
        PyObject* f = PyFloat_FromDouble(round[a][k]);
        if (f == nullptr) return nullptr;
        PyList_SetItem(lists[a].get(), static_cast<Py_ssize_t>(first + k), f);
      }
    }
  }
  if (!three_d) return PyTuple_Pack(2, lists[0].get(), lists[1].get());
  return PyTuple_Pack(3, lists[0].get(), lists[1].get(), lists[2].get());
}

// Python's float conversion of obj, or none with the error cleared where obj is no number (an array, say)
// as read_axis tells one; Raised where the conversion raised anything else. A complex number is refused
// before (real_to_double).
PyResult<std::optional<double>> try_float(PyObject* obj) {
  double v = 0;
  if (real_to_double(obj, v)) return std::optional<double>(v);
  if (clear_failure_of({PyExc_TypeError, PyExc_OverflowError})) return std::optional<double>();
  return common::Err{Raised{}};
}

}  // namespace

PyObject* transformer_transform(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.transform()",
                               {{"xx", true}, {"yy", true}, {"zz"}, {"direction", false, true},
                                {"radians", false, true}, {"errcheck", false, true}});
    PyObject* a[6];
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a) || !read_options(a[3], a[4], a[5], o) || !parse(o, d)) return nullptr;
    for (PyObject* scalar : {a[0], a[1]}) {
      if (PySequence_Check(scalar)) continue;
      // A complex scalar is refused with its own error, not tried as an array (whose complex items the
      // array reading refuses).
      const PyResult<bool> complex = is_complex_number(scalar);
      double unused = 0;
      if (!complex.ok() || (*complex && !real_to_double(scalar, unused))) return nullptr;
    }
    const PyResult<std::optional<double>> x = try_float(a[0]);
    if (!x.ok()) return nullptr;
    const PyResult<std::optional<double>> y = try_float(a[1]);
    if (!y.ok()) return nullptr;
    if (!*x || !*y) return transform_arrays(t, a[0], a[1], a[2], d, o);
    engine::Coord3 p{**x, **y, 0.0};
    const bool three_d = a[2] != nullptr && a[2] != Py_None;
    if (three_d) {
      if (!real_to_double(a[2], p.z)) return nullptr;  // the conversion's own error, unchanged
    }
    if (!one_point(t, p, three_d, d, o)) return nullptr;
    return three_d ? Py_BuildValue("(ddd)", p.x, p.y, p.z) : Py_BuildValue("(dd)", p.x, p.y);
  });
}

PyObject* transformer_transform_point(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.transform_point()",
                               {{"x", true}, {"y", true}, {"direction"}, {"radians"}, {"errcheck"}});
    PyObject* a[5];
    engine::Coord3 p;
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a) || !arg_to_double(a[0], "x", p.x) || !arg_to_double(a[1], "y", p.y) ||
        !read_options(a[2], a[3], a[4], o) || !parse(o, d) || !one_point(t, p, false, d, o)) {
      return nullptr;
    }
    return Py_BuildValue("(dd)", p.x, p.y);
  });
}

PyObject* transformer_transform_xyz(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.transform_xyz()",
                               {{"x", true}, {"y", true}, {"z", true}, {"direction"}, {"radians"}, {"errcheck"}});
    PyObject* a[6];
    engine::Coord3 p;
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a) || !arg_to_double(a[0], "x", p.x) || !arg_to_double(a[1], "y", p.y) ||
        !arg_to_double(a[2], "z", p.z) || !read_options(a[3], a[4], a[5], o) || !parse(o, d) ||
        !one_point(t, p, true, d, o)) {
      return nullptr;
    }
    return Py_BuildValue("(ddd)", p.x, p.y, p.z);
  });
}

PyObject* transformer_transform_coordinate(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.transform_coordinate()",
                               {{"coord", true}, {"direction"}, {"radians"}, {"errcheck"}});
    PyObject* a[4];
    PyCoordinate c;
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a)) return nullptr;
    if (!coordinate_payload(a[0], c)) {
      fail_conversion(a[0], "Coordinate");
      note_while_processing("coord");
      return nullptr;
    }
    engine::Coord3 p{c.x, c.y, c.z};
    if (!read_options(a[1], a[2], a[3], o) || !parse(o, d) || !one_point(t, p, true, d, o)) return nullptr;
    return make_coordinate(PyCoordinate{p.x, p.y, p.z});
  });
}

PyObject* transformer_transform_many(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.transform_many()",
                               {{"coords", true}, {"direction"}, {"radians"}, {"errcheck"}});
    PyObject* a[4];
    std::vector<double> xs, ys;
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a)) return nullptr;
    if (!read_pair_list(a[0], xs, ys)) {
      note_while_processing("coords");
      return nullptr;
    }
    if (!read_options(a[1], a[2], a[3], o) || !parse(o, d) || !run_batch(t, xs, ys, nullptr, d, o)) return nullptr;
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(xs.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      PyObject* pair = Py_BuildValue("(dd)", xs[i], ys[i]);
      if (pair == nullptr) return nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), pair);
    }
    return list.release();
  });
}

PyObject* transformer_itransform(PyObject* self, PyObject* args, PyObject* kwargs) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    static const Signature sig("Transformer.itransform()",
                               {{"points", true}, {"direction"}, {"radians"}, {"errcheck"}});
    PyObject* a[4];
    std::vector<double> values;
    std::vector<std::size_t> lengths;
    PointOptions o;
    Direction d;
    if (!sig.extract(args, kwargs, a)) return nullptr;
    if (!read_point_list(a[0], values, lengths)) {
      note_while_processing("points");
      return nullptr;
    }
    if (!read_options(a[1], a[2], a[3], o) || !parse(o, d)) return nullptr;
    if (lengths.empty()) return PyList_New(0);
    const std::size_t arity = lengths.front();
    if (arity != 2 && arity != 3) {
      return raise_proj_error("each point must have 2 or 3 coordinates, got " + std::to_string(arity));
    }
    const std::size_t n = lengths.size();
    std::vector<double> xs(n), ys(n), zs(arity == 3 ? n : 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (lengths[i] != arity) {
        return raise_proj_error("point " + std::to_string(i) + " has " + std::to_string(lengths[i]) +
                                " coordinates; expected " + std::to_string(arity));
      }
      xs[i] = values[i * arity];
      ys[i] = values[i * arity + 1];
      if (arity == 3) zs[i] = values[i * arity + 2];
    }
    if (!run_batch(t, xs, ys, arity == 3 ? &zs : nullptr, d, o)) return nullptr;
    PyRef list = PyRef::steal(PyList_New(0));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      PyRef point = PyRef::steal(arity == 3 ? Py_BuildValue("(ddd)", xs[i], ys[i], zs[i])
                                            : Py_BuildValue("(dd)", xs[i], ys[i]));
      if (!point || PyList_Append(list.get(), point.get()) < 0) return nullptr;
    }
    return list.release();
  });
}

}  // namespace meridra::python
