#include "python/binding/array_read.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <string_view>

#include "python/binding/args.hpp"
#include "python/binding/gil.hpp"
#include "python/binding/pending_error.hpp"
#include "python/binding/py_ref.hpp"

namespace meridra::python {
namespace {

// A sequence of numbers: a str is a sequence too, of characters, and bytes and bytearray of byte values,
// which are data, not coordinates; they are refused like any non-sequence.
bool check_sequence(PyObject* obj) {
  const bool text_or_bytes = PyUnicode_Check(obj) || PyBytes_Check(obj) || PyByteArray_Check(obj);
  if (!text_or_bytes && PySequence_Check(obj)) return true;
  const PyResult<std::string> type = python_type_name(obj);
  if (type.ok()) raise_text(PyExc_TypeError, "'" + *type + "' object is not a sequence of numbers");
  return false;
}

// Points are read from any iterable (a generator too) but a str, whose items are characters. Whatever
// cannot be iterated fails in the iterator protocol with Python's own error.
bool check_iterable_of_points(PyObject* obj) {
  if (!PyUnicode_Check(obj)) return true;
  raise_text(PyExc_TypeError, "'str' object is not an iterable of points");
  return false;
}

// The most items a length that nothing vouches for reserves room for: beyond it the vectors grow as the
// items come.
constexpr std::size_t kMostReservedUnvouched = std::size_t{1} << 16;

// How many items to reserve room for. An exact list or tuple holds the items its length counts; any other
// object's __len__ may say anything (2**60, sys.maxsize), and a reservation made from it would fail or
// overflow, so at most kMostReservedUnvouched are reserved. An object without a length (TypeError) reserves
// nothing, as Python's own length hint does; whatever else __len__ raised is passed on.
PyResult<std::size_t> reservation_hint(PyObject* obj) {
  const Py_ssize_t n = PySequence_Size(obj);
  if (n < 0) {
    if (clear_failure_of({PyExc_TypeError})) return std::size_t{0};
    return common::Err{Raised{}};
  }
  const std::size_t length = static_cast<std::size_t>(n);
  if (PyList_CheckExact(obj) || PyTuple_CheckExact(obj)) return length;
  return std::min(length, kMostReservedUnvouched);
}

// Reserves room for `items` items of `per_item` values each, where that many can be had at all: a count
// whose room would pass the vector's limit reserves nothing, and the reading then fails where memory does.
void reserve_values(std::vector<double>& out, std::size_t items, std::size_t per_item) {
  if (items <= out.max_size() / per_item) out.reserve(items * per_item);
}

// Calls item(borrowed object) for each item through the iterator protocol; stops at the first false.
// Exact lists and tuples are walked by index instead, which yields the same items in the same order
// (the length is read again before every item, as their iterators do) without an iterator object.
template <class F>
bool for_each_item(PyObject* obj, F&& item) {
  if (Py_IS_TYPE(obj, &PyList_Type)) {
    for (Py_ssize_t i = 0; i < PyList_Size(obj); ++i) {
      PyRef next = PyRef::borrow(PyList_GetItem(obj, i));  // owned: a conversion may shrink the list
      if (!item(next.get())) return false;
    }
    return true;
  }
  if (Py_IS_TYPE(obj, &PyTuple_Type)) {
    const Py_ssize_t n = PyTuple_Size(obj);
    for (Py_ssize_t i = 0; i < n; ++i) {
      if (!item(PyTuple_GetItem(obj, i))) return false;
    }
    return true;
  }
  PyRef it = PyRef::steal(PyObject_GetIter(obj));
  if (!it) return false;
  while (true) {
    PyRef next = PyRef::steal(PyIter_Next(it.get()));
    if (!next) return PyErr_Occurred() == nullptr;
    if (!item(next.get())) return false;
  }
}

bool push_float(PyObject* item, std::vector<double>& out) {
  double v = 0;
  if (!real_to_double(item, v)) return false;
  out.push_back(v);
  return true;
}

// An item of a container whose items are known to be real numbers.
bool push_real(PyObject* item, std::vector<double>& out) {
  const double v = PyFloat_AsDouble(item);
  if (v == -1.0 && PyErr_Occurred()) return false;
  out.push_back(v);
  return true;
}

// A nullable column (pandas' Float64 or Int64) keeps a missing value as its dtype's `na_value` (pandas'
// NA), which refuses every float conversion: that item is read as NaN, as a float column's missing value
// is. The container's missing value is looked up once, when one of its items first fails to convert, so
// a column with none costs nothing.
class MissingValue {
 public:
  explicit MissingValue(PyObject* container) : container_(container) {}

  // Requires: item's conversion failed and its error is set. True, with the error cleared, when item is
  // the container's missing value, whose conversion fails with TypeError; false otherwise, with the error
  // kept, or replaced by what looking the missing value up raised other than AttributeError (an interrupt
  // while the item's TypeError was in hand).
  bool clears_failure_of(PyObject* item) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (!looked_up_) {
      looked_up_ = true;
      PyRef dtype = PyRef::steal(PyObject_GetAttrString(container_, "dtype"));
      if (dtype) na_value_ = PyRef::steal(PyObject_GetAttrString(dtype.get(), "na_value"));
      if (!na_value_ && !clear_failure_of({PyExc_AttributeError})) {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(tb);
        return false;
      }
    }
    if (na_value_ && item == na_value_.get()) {
      Py_XDECREF(type);
      Py_XDECREF(value);
      Py_XDECREF(tb);
      return true;
    }
    PyErr_Restore(type, value, tb);
    return false;
  }

 private:
  PyObject* container_;
  PyRef na_value_;
  bool looked_up_ = false;
};

// Whether every item of obj is a real number by its NumPy dtype (boolean, integer or floating kind), so
// that its items need not be asked one by one whether they are complex (two attribute look-ups each).
PyResult<bool> items_known_real(PyObject* obj) {
  if (PyList_CheckExact(obj) || PyTuple_CheckExact(obj)) return false;
  const PyResult<std::optional<char>> kind = numpy_dtype_kind(obj);
  if (!kind.ok()) return common::Err{Raised{}};
  return *kind == 'b' || *kind == 'i' || *kind == 'u' || *kind == 'f';
}

// The numbers of a sequence, appended to out; its missing values (MissingValue) as NaN.
bool push_numbers(PyObject* obj, std::vector<double>& out) {
  MissingValue missing(obj);
  const auto push_missing = [&](PyObject* item) {
    if (!missing.clears_failure_of(item)) return false;
    out.push_back(std::numeric_limits<double>::quiet_NaN());
    return true;
  };
  // pandas' nullable float columns, too, call their dtype's kind "f".
  const PyResult<bool> known_real = items_known_real(obj);
  if (!known_real.ok()) return false;
  if (*known_real) {
    return for_each_item(obj, [&](PyObject* item) { return push_real(item, out) || push_missing(item); });
  }
  return for_each_item(obj, [&](PyObject* item) { return push_float(item, out) || push_missing(item); });
}

// The text of a str attribute; empty where there is none (AttributeError) or it is no str. Raised where
// reading it raised anything else (a metaclass's own code may run).
PyResult<std::string> attr_text(PyObject* obj, const char* name) {
  PyRef a = PyRef::steal(PyObject_GetAttrString(obj, name));
  if (!a) {
    if (clear_failure_of({PyExc_AttributeError})) return std::string();
    return common::Err{Raised{}};
  }
  if (!PyUnicode_Check(a.get())) return std::string();
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(a.get(), &n);
  if (p != nullptr) return std::string(p, static_cast<std::size_t>(n));
  if (clear_failure_of({PyExc_UnicodeEncodeError})) return std::string();
  return common::Err{Raised{}};
}

// Only these exact types are known to yield their buffer's doubles when iterated (a subclass, such as a
// masked array, may yield something else).
PyResult<bool> buffer_iterates_as_doubles(PyObject* obj) {
  PyObject* tp = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  const PyResult<std::string> module = attr_text(tp, "__module__");
  if (!module.ok()) return common::Err{Raised{}};
  const PyResult<std::string> name = attr_text(tp, "__qualname__");
  if (!name.ok()) return common::Err{Raised{}};
  return (*module == "numpy" && *name == "ndarray") || (*module == "array" && *name == "array") ||
         (*module == "builtins" && *name == "memoryview");
}

bool native_double_format(const char* format) {
  if (format == nullptr) return false;
  const std::string_view f(format);
  const bool little = std::endian::native == std::endian::little;
  return f == "d" || f == "@d" || f == "=d" || (little ? f == "<d" : f == ">d");
}

}  // namespace

DoubleBuffer::~DoubleBuffer() {
  if (held_ && python_objects_releasable()) PyBuffer_Release(&view_);
}

PyResult<bool> DoubleBuffer::hold(PyObject* obj) {
  if (held_ || PyUnicode_Check(obj) || !PySequence_Check(obj) || !PyObject_CheckBuffer(obj)) return false;
  const PyResult<bool> iterates_as_doubles = buffer_iterates_as_doubles(obj);
  if (!iterates_as_doubles.ok() || !*iterates_as_doubles) return iterates_as_doubles;
  if (PyObject_GetBuffer(obj, &view_, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) != 0) {
    // A view that is not contiguous, or a format the exporter cannot give: its items are read one by one.
    if (clear_failure_of({PyExc_BufferError, PyExc_TypeError, PyExc_ValueError})) return false;
    return common::Err{Raised{}};
  }
  const bool fits = view_.ndim == 1 && view_.itemsize == static_cast<Py_ssize_t>(sizeof(double)) &&
                    native_double_format(view_.format) &&
                    (view_.strides == nullptr || view_.strides[0] == static_cast<Py_ssize_t>(sizeof(double)));
  if (!fits) {
    PyBuffer_Release(&view_);
    return false;
  }
  held_ = true;
  return true;
}

const double* DoubleBuffer::data() const noexcept { return held_ ? static_cast<const double*>(view_.buf) : nullptr; }

std::size_t DoubleBuffer::size() const noexcept {
  return held_ ? static_cast<std::size_t>(view_.len) / sizeof(double) : 0;
}

bool read_number_array(PyObject* obj, std::vector<double>& out) {
  out.clear();
  if (!check_sequence(obj)) return false;
  DoubleBuffer buffer;
  const PyResult<bool> held = buffer.hold(obj);
  if (!held.ok()) return false;
  if (*held) {
    // Copied straight in, without first zero-filling the vector.
    out.assign(buffer.data(), buffer.data() + buffer.size());
    return true;
  }
  const PyResult<std::size_t> hint = reservation_hint(obj);
  if (!hint.ok()) return false;
  reserve_values(out, *hint, 1);
  if (push_numbers(obj, out)) return true;
  out.clear();
  return false;
}

bool read_point_list(PyObject* obj, std::vector<double>& values, std::vector<std::size_t>& lengths) {
  values.clear();
  lengths.clear();
  if (!check_iterable_of_points(obj)) return false;
  const PyResult<std::size_t> hint = reservation_hint(obj);
  if (!hint.ok()) return false;
  lengths.reserve(*hint);
  reserve_values(values, *hint, 3);
  const bool ok = for_each_item(obj, [&](PyObject* point) {
    if (!check_sequence(point)) return false;
    const std::size_t before = values.size();
    if (!push_numbers(point, values)) return false;
    lengths.push_back(values.size() - before);
    return true;
  });
  if (ok) return true;
  values.clear();
  lengths.clear();
  return false;
}

bool read_pair_list(PyObject* obj, std::vector<double>& xs, std::vector<double>& ys) {
  xs.clear();
  ys.clear();
  if (!check_sequence(obj)) return false;
  const PyResult<std::size_t> hint = reservation_hint(obj);
  if (!hint.ok()) return false;
  reserve_values(xs, *hint, 1);
  reserve_values(ys, *hint, 1);
  const bool ok = for_each_item(obj, [&](PyObject* item) {
    if (!PyTuple_Check(item)) return fail_conversion(item, "tuple");
    const Py_ssize_t len = PyTuple_Size(item);
    if (len != 2) {
      raise_text(PyExc_ValueError, "expected tuple of length 2, but got tuple of length " + std::to_string(len));
      return false;
    }
    return push_float(PyTuple_GetItem(item, 0), xs) && push_float(PyTuple_GetItem(item, 1), ys);
  });
  if (ok) return true;
  xs.clear();
  ys.clear();
  return false;
}

}  // namespace meridra::python
