// Ellipsoid: the name and figure of a CRS's ellipsoid (a, b, reciprocal flattening) as Python sees them.
#include <string>

#include "common/numbers.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/py_class.hpp"
#include "python/classes.hpp"
#include "python/crs_parts.hpp"
#include "python/quoted.hpp"

namespace meridra::python {
namespace {

struct PyEllipsoid {
  std::string name;
  double semi_major_metre = 0;
  double semi_minor_metre = 0;
  double inverse_flattening = 0;
};

using Cls = PyClass<PyEllipsoid>;

PyObject* get_name(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    const std::string& n = Cls::payload(self).name;
    return PyUnicode_FromStringAndSize(n.data(), static_cast<Py_ssize_t>(n.size()));
  });
}

template <double PyEllipsoid::*Field>
PyObject* get_number(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    return PyFloat_FromDouble(Cls::payload(self).*Field);
  });
}

PyObject* ellipsoid_repr(PyObject* self) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    const PyEllipsoid& e = Cls::payload(self);
    const std::string text = "Ellipsoid(name=" + quoted(e.name) + ", semi_major_metre=" +
                             common::format_shortest(e.semi_major_metre) +
                             ", inverse_flattening=" + common::format_shortest(e.inverse_flattening) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, nullptr, nullptr},
    {"semi_major_metre", &get_number<&PyEllipsoid::semi_major_metre>, nullptr, nullptr, nullptr},
    {"semi_minor_metre", &get_number<&PyEllipsoid::semi_minor_metre>, nullptr, nullptr, nullptr},
    {"inverse_flattening", &get_number<&PyEllipsoid::inverse_flattening>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

ClassDef describe() {
  return ClassDef{"Ellipsoid", "Ellipsoid parameters for a CRS.", nullptr, getsets,
                  {{Py_tp_repr, reinterpret_cast<void*>(&ellipsoid_repr)}}};
}

}  // namespace

PyObject* ellipsoid_type() { return Cls::type(&describe); }

PyObject* make_ellipsoid(const crs::EllipsoidInfo& info) {
  PyObject* tp = ellipsoid_type();
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, PyEllipsoid{info.name, info.a, info.b, info.rf});
}

}  // namespace meridra::python
