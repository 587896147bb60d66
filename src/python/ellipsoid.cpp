// Ellipsoid: the name and figure of a CRS's ellipsoid (a, b, reciprocal flattening) as Python sees them.
#include <string>

#include "common/numbers.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/py_class.hpp"
#include "python/binding/values.hpp"
#include "python/classes.hpp"
#include "python/crs_parts.hpp"
#include "common/quoted.hpp"

namespace meridra::python {

using common::quoted;

namespace {

// The name is an owned string, so the object holds its own text beside the three figures.
// make_ellipsoid fills the fields by position, so their order must stay name, a, b, reciprocal
// flattening; swapping two of the doubles would still compile.
struct PyEllipsoid {
  std::string name;
  double semi_major_metre = 0;
  double semi_minor_metre = 0;
  double inverse_flattening = 0;
};

using Cls = PyClass<PyEllipsoid>;

PyObject* get_name(PyObject* self, void*) {
  return with_shared_payload<PyEllipsoid>(self, [](const PyEllipsoid& e) { return new_str(e.name); });
}

// The field is a template argument, so each number gets its own function with the plain getter
// signature and the closure pointer stays unused.
template <double PyEllipsoid::*Field>
PyObject* get_number(PyObject* self, void*) {
  return with_shared_payload<PyEllipsoid>(self, [](const PyEllipsoid& e) { return PyFloat_FromDouble(e.*Field); });
}

// The text gives the semi-major axis and the reciprocal flattening but leaves out the semi-minor
// axis, which is read through its attribute.
PyObject* ellipsoid_repr(PyObject* self) {
  return with_shared_payload<PyEllipsoid>(self, [](const PyEllipsoid& e) {
    const std::string text = "Ellipsoid(name=" + quoted(e.name) + ", semi_major_metre=" +
                             common::format_shortest(e.semi_major_metre) +
                             ", inverse_flattening=" + common::format_shortest(e.inverse_flattening) + ")";
    return new_str(text);
  });
}

// A null setter makes an attribute read-only, and the all-null entry ends the table.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, nullptr, nullptr},
    {"semi_major_metre", &get_number<&PyEllipsoid::semi_major_metre>, nullptr, nullptr, nullptr},
    {"semi_minor_metre", &get_number<&PyEllipsoid::semi_minor_metre>, nullptr, nullptr, nullptr},
    {"inverse_flattening", &get_number<&PyEllipsoid::inverse_flattening>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

ClassDef describe() {
  return ClassDef{"meridra.Ellipsoid", "Ellipsoid parameters for a CRS.", nullptr, getsets,
                  {{Py_tp_repr, reinterpret_cast<void*>(&ellipsoid_repr)}}};
}

}  // namespace

PyObject* ellipsoid_type() { return Cls::type(&describe); }

PyObject* make_ellipsoid(const crs::EllipsoidInfo& info) {
  PyObject* tp = ellipsoid_type();
  // A null type ends the call before create, which takes the type as its argument.
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, PyEllipsoid{info.name, info.a, info.b, info.rf});
}

}  // namespace meridra::python
