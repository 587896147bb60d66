// Coordinate: the module's small mutable (x, y, z) point value.
#include <string>

#include "common/numbers.hpp"
#include "python/binding/args.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/py_class.hpp"
#include "python/binding/values.hpp"
#include "python/classes.hpp"
#include "python/coordinate.hpp"

namespace meridra::python {
namespace {

using Cls = PyClass<PyCoordinate>;

// Converts the arguments into a local value first and allocates the Python object last, so a
// failed conversion leaves no half-built instance to release.
PyObject* coordinate_new(PyTypeObject* tp, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    // Built on the first call, inside the guard: if construction throws, the exception becomes a
    // Python one and the next call tries again.
    static const Signature sig("Coordinate.__new__()", {{"x", true}, {"y", true}, {"z", false}});
    PyObject* a[3];
    if (!sig.extract(args, kwargs, a)) return nullptr;
    PyCoordinate c;
    if (!arg_to_double(a[0], "x", c.x) || !arg_to_double(a[1], "y", c.y)) return nullptr;
    // A null entry stands for an omitted z, which leaves the member at the value PyCoordinate()
    // gave it.
    if (a[2] != nullptr && !arg_to_double(a[2], "z", c.z)) return nullptr;
    return Cls::create(reinterpret_cast<PyObject*>(tp), std::move(c));
  });
}

PyObject* coordinate_repr(PyObject* self) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    const PyCoordinate& c = Cls::payload(self);
    const std::string text = "Coordinate(x=" + common::format_shortest(c.x) + ", y=" + common::format_shortest(c.y) +
                             ", z=" + common::format_shortest(c.z) + ")";
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// Only == and != are answered. For <, <=, > and >= the NotImplemented result lets Python try the
// other operand and then raise TypeError.
PyObject* coordinate_richcompare(PyObject* self, PyObject* other, int op) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    if (op == Py_EQ) {
      // For an object of another class Python goes on to ask that object, and falls back to
      // identity when it declines too.
      if (!Cls::check(coordinate_type(), other)) Py_RETURN_NOTIMPLEMENTED;
      SharedBorrow b(Cls::borrow(self));
      if (!b.ok()) return nullptr;
      // Both operands may be the same object: c == c takes its counter from 0 to 1 to 2, which
      // shared borrows allow, and the destructors bring it back to 0.
      SharedBorrow bo(Cls::borrow(other));
      if (!bo.ok()) return nullptr;
      const PyCoordinate& l = Cls::payload(self);
      const PyCoordinate& r = Cls::payload(other);
      // Plain double comparison: 0.0 equals -0.0, and a coordinate holding NaN is unequal even to
      // itself.
      return PyBool_FromLong(l.x == r.x && l.y == r.y && l.z == r.z);
    }
    // Comes back into this function with Py_EQ through Python's comparison, so no borrow is taken
    // at this level.
    if (op == Py_NE) return negated_equality(self, other);
    Py_RETURN_NOTIMPLEMENTED;
  });
}

// The member is a template argument, so each attribute gets its own getter and the closure goes
// unused.
template <double PyCoordinate::*Field>
PyObject* get_field(PyObject* self, void*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    return PyFloat_FromDouble(Cls::payload(self).*Field);
  });
}

// The closure carries the attribute's name from the getsets table, for the conversion to name the
// value it reads.
template <double PyCoordinate::*Field>
int set_field(PyObject* self, PyObject* value, void* closure) {
  // A setter reports failure as -1 with an exception set, so the guard returns the same for a C++
  // exception.
  return guarded<int>(-1, [&]() -> int {
    const char* name = static_cast<const char*>(closure);
    // Python calls the setter with a null value for `del c.x`.
    if (value == nullptr) {
      PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
      return -1;
    }
    double v = 0;
    if (!arg_to_double(value, name, v)) return -1;
    // Borrowed only after the conversion, which may run Python code such as __float__. Were that
    // code to read this same coordinate under an exclusive borrow, it would get a RuntimeError.
    ExclusiveBorrow b(Cls::borrow(self));
    if (!b.ok()) return -1;
    Cls::payload(self).*Field = v;
    return 0;
  });
}

PyObject* as_tuple(PyObject* self, PyObject*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    const PyCoordinate& c = Cls::payload(self);
    return Py_BuildValue("(dd)", c.x, c.y);
  });
}

PyObject* as_tuple_xyz(PyObject* self, PyObject*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    SharedBorrow b(Cls::borrow(self));
    if (!b.ok()) return nullptr;
    const PyCoordinate& c = Cls::payload(self);
    return Py_BuildValue("(ddd)", c.x, c.y, c.z);
  });
}

PyMethodDef methods[] = {
    {"as_tuple", &as_tuple, METH_NOARGS, "as_tuple($self)\n--\n\nReturns `(x, y)`."},
    {"as_tuple_xyz", &as_tuple_xyz, METH_NOARGS, "as_tuple_xyz($self)\n--\n\nReturns `(x, y, z)`."},
    {nullptr, nullptr, 0, nullptr},
};

// The type keeps pointers into this table, so it needs static storage. The last entry of each row
// is the closure that set_field reads as the name.
PyGetSetDef getsets[] = {
    {"x", &get_field<&PyCoordinate::x>, &set_field<&PyCoordinate::x>, nullptr, const_cast<char*>("x")},
    {"y", &get_field<&PyCoordinate::y>, &set_field<&PyCoordinate::y>, nullptr, const_cast<char*>("y")},
    {"z", &get_field<&PyCoordinate::z>, &set_field<&PyCoordinate::z>, nullptr, const_cast<char*>("z")},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

ClassDef describe() {
  return ClassDef{
      "meridra.Coordinate",
      "Coordinate(x, y, z=0.0)\n--\n\nA simple `(x, y, z)` coordinate value usable with [`Transformer`].",
      methods,
      getsets,
      {
          {Py_tp_new, reinterpret_cast<void*>(&coordinate_new)},
          {Py_tp_repr, reinterpret_cast<void*>(&coordinate_repr)},
          {Py_tp_richcompare, reinterpret_cast<void*>(&coordinate_richcompare)},
      },
  };
}

}  // namespace

PyObject* coordinate_type() { return Cls::type(&describe); }

// Returns a new reference to an instance holding its own copy of c, or null with an exception set.
PyObject* make_coordinate(const PyCoordinate& c) {
  PyObject* tp = coordinate_type();
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, PyCoordinate(c));
}

// On false, out is untouched. False covers an object of another class and also a type that could
// not be built, in which case an exception is set.
bool coordinate_payload(PyObject* obj, PyCoordinate& out) {
  if (!Cls::check(coordinate_type(), obj)) return false;
  out = Cls::payload(obj);
  return true;
}

}  // namespace meridra::python
