/*
 * Turns the arguments of a Python call into C++ values in two stages. Signature::extract first
 * sorts positional and keyword arguments into slots of borrowed references, and the arg_to_
 * functions then convert one slot each. Failure travels as a false or Raised result with the
 * Python error left pending, so a caller returns at once and makes no further Python calls. The
 * conversions pass their failures through note_while_processing, which adds the argument's name to
 * the pending exception. All of it touches Python objects and so needs the interpreter lock.
 */
#include "python/binding/args.hpp"

#include <climits>

#include "python/binding/pending_error.hpp"
#include "python/binding/py_ref.hpp"

namespace meridra::python {

Signature::Signature(const char* qualname, std::initializer_list<Param> params)
    : qualname_(qualname), params_(params) {
  // Counting ends at the first keyword-only parameter, so whatever follows it is keyword-only too,
  // whatever its own flag says. With a required, b optional and c keyword-only, the maximum is 2
  // and the required count 1. extract relies on positional parameters filling the slots from 0 up
  // to the maximum.
  for (const Param& p : params_) {
    if (p.keyword_only) break;
    ++max_positional_;
    if (p.required) ++required_positional_;
  }
}

std::string join_quoted_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes in front of every name but the first. For three names, index 1 gets a
    // plain comma and index 2, the last, gets the comma with "and"; two names get "and" without a
    // comma.
    if (i > 0) {
      if (names.size() == 2) out += " and ";
      else if (i + 1 == names.size()) out += ", and ";
      else out += ", ";
    }
    out += "'" + names[i] + "'";
  }
  return out;
}

namespace {

bool fail_type(const std::string& message) {
  raise_text(PyExc_TypeError, message);
  return false;
}

// A str's UTF-8 text; "?" for one that has none (a lone surrogate). Raised where encoding it raised
// anything else (MemoryError).
PyResult<std::string> utf8_of(PyObject* s) {
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(s, &n);
  if (p != nullptr) return std::string(p, static_cast<std::size_t>(n));
  // The text serves messages and name comparisons, so a name that cannot be encoded is replaced
  // rather than letting the encoding error hide the one being reported.
  if (clear_failure_of({PyExc_UnicodeEncodeError})) return std::string("?");
  return common::Err{Raised{}};
}

}  // namespace

bool Signature::extract(PyObject* args, PyObject* kwargs, PyObject** out) const {
  // Null means "not given" to the duplicate and missing checks below, so the slots must be cleared
  // before anything is filled in.
  for (std::size_t i = 0; i < params_.size(); ++i) out[i] = nullptr;
  const Py_ssize_t nargs = args != nullptr ? PyTuple_Size(args) : 0;
  // PyTuple_Size gives -1 with an error set when args is no tuple.
  if (nargs < 0) return false;
  const std::size_t given = static_cast<std::size_t>(nargs);
  // Checked before the slots are filled, since a surplus argument would land in a keyword-only
  // slot or past the end of out. With 1 required of 2 positional parameters and 3 given, the text
  // reads "takes from 1 to 2 positional arguments but 3 were given".
  if (given > max_positional_) {
    std::string msg = std::string(qualname_) + " takes ";
    if (required_positional_ == max_positional_) {
      msg += std::to_string(max_positional_);
    } else {
      msg += "from " + std::to_string(required_positional_) + " to " + std::to_string(max_positional_);
    }
    msg += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    return fail_type(msg);
  }
  // The references stay borrowed from args, as the keyword values do from kwargs, so the slots are
  // good only while those containers keep their items alive.
  for (std::size_t i = 0; i < given; ++i) out[i] = PyTuple_GetItem(args, static_cast<Py_ssize_t>(i));

  if (kwargs != nullptr) {
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      if (!PyUnicode_Check(key)) return fail_type(std::string(qualname_) + " keywords must be strings");
      const PyResult<std::string> key_text = utf8_of(key);
      if (!key_text.ok()) return false;
      const std::string& k = *key_text;
      // The parameter count is no valid index, so it stands for "no such name" after the search.
      std::size_t idx = params_.size();
      for (std::size_t i = 0; i < params_.size(); ++i) {
        if (k == params_[i].name) { idx = i; break; }
      }
      if (idx == params_.size()) {
        return fail_type(std::string(qualname_) + " got an unexpected keyword argument '" + k + "'");
      }
      // A filled slot means the parameter was already given, usually by position: f(1, a=1) with a
      // as the first parameter ends here.
      if (out[idx] != nullptr) {
        return fail_type(std::string(qualname_) + " got multiple values for argument '" + k + "'");
      }
      out[idx] = value;
    }
  }

  // Missing positional parameters are reported first, and keyword-only ones are looked at only
  // when none of those is missing, so one message never mixes the two kinds.
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < max_positional_; ++i) {
    if (params_[i].required && out[i] == nullptr) missing.emplace_back(params_[i].name);
  }
  bool keyword = false;
  if (missing.empty()) {
    keyword = true;
    for (std::size_t i = max_positional_; i < params_.size(); ++i) {
      if (params_[i].required && out[i] == nullptr) missing.emplace_back(params_[i].name);
    }
  }
  if (!missing.empty()) {
    return fail_type(std::string(qualname_) + " missing " + std::to_string(missing.size()) + " required " +
                     (keyword ? "keyword" : "positional") + (missing.size() == 1 ? " argument" : " arguments") +
                     ": " + join_quoted_names(missing));
  }
  return true;
}

bool note_while_processing(const char* name) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  // Fetching clears the pending error, which lets add_note run with none set, and makes this
  // function owner of the three references. Each path below must either restore or release them.
  PyErr_Fetch(&type, &value, &tb);
  if (type == nullptr) return false;
  if (!PyErr_GivenExceptionMatches(type, PyExc_Exception)) {
    PyErr_Restore(type, value, tb);
    return false;
  }
  // A pending error may still be a class with a bare message; normalizing makes value a real
  // exception instance, on which add_note can be called.
  PyErr_NormalizeException(&type, &value, &tb);
  if (value != nullptr) {
    const std::string note = std::string("while processing '") + name + "'";
    // An exception class's own add_note may raise: an interrupt then replaces the exception noted,
    // anything else is dropped with the note.
    PyRef r = PyRef::steal(PyObject_CallMethod(value, "add_note", "s", note.c_str()));
    if (!r && is_interrupt_or_exit()) {
      // The interrupt raised by add_note stays pending, so the references to the older exception
      // are released instead of restored.
      Py_XDECREF(type);
      Py_XDECREF(value);
      Py_XDECREF(tb);
      return false;
    }
    if (!r) PyErr_Clear();
    if (tb != nullptr) PyException_SetTraceback(value, tb);
  }
  // Restoring hands the three references back to the interpreter, so they are not released here.
  PyErr_Restore(type, value, tb);
  return false;
}

// Python's complex and its subclasses (NumPy's complex128), and what NumPy calls complex by the kind of
// its dtype (complex64, clongdouble, a 0-d complex array), which are no subclass of it.
PyResult<bool> is_complex_number(PyObject* obj) {
  // Floats and integers, subclasses included, are settled here without the attribute look-ups that
  // numpy_dtype_kind needs.
  if (PyFloat_Check(obj) || PyLong_Check(obj)) return false;
  if (PyComplex_Check(obj)) return true;
  PyResult<std::optional<char>> kind = numpy_dtype_kind(obj);
  if (!kind.ok()) return common::Err{Raised{}};
  return *kind == 'c';
}

PyResult<std::optional<char>> numpy_dtype_kind(PyObject* obj) {
  PyRef dtype = PyRef::steal(PyObject_GetAttrString(obj, "dtype"));
  PyRef kind = dtype ? PyRef::steal(PyObject_GetAttrString(dtype.get(), "kind")) : PyRef();
  // One check covers both look-ups: if dtype is missing, kind is empty too and the error of the
  // first look-up is still pending.
  if (!kind) {
    if (clear_failure_of({PyExc_AttributeError})) return std::optional<char>();
    return common::Err{Raised{}};
  }
  if (!PyUnicode_Check(kind.get())) return std::optional<char>();
  Py_ssize_t n = 0;
  const char* text = PyUnicode_AsUTF8AndSize(kind.get(), &n);
  if (text == nullptr) {
    if (clear_failure_of({PyExc_UnicodeEncodeError})) return std::optional<char>();
    return common::Err{Raised{}};
  }
  // The length is in UTF-8 bytes, so a single non-ASCII character also counts as no kind.
  if (n != 1) return std::optional<char>();
  return std::optional<char>(text[0]);
}

bool real_to_double(PyObject* obj, double& out) {
  // The complex check must precede PyFloat_AsDouble, which may accept a NumPy complex value and
  // keep just its real part.
  const PyResult<bool> complex = is_complex_number(obj);
  if (!complex.ok()) return false;
  if (*complex) {
    const PyResult<std::string> type = python_type_name(obj);
    if (!type.ok()) return false;
    raise_text(PyExc_TypeError, "'" + *type +
                                    "' object cannot be converted to 'float': it is a complex number, whose "
                                    "imaginary part would be lost");
    return false;
  }
  out = PyFloat_AsDouble(obj);
  // -1.0 is also a legitimate result, so it means failure only together with a pending error. The
  // integer conversions below test their -1 in the same way.
  return !(out == -1.0 && PyErr_Occurred());
}

bool arg_to_double(PyObject* obj, const char* name, double& out) {
  if (!real_to_double(obj, out)) return note_while_processing(name);
  return true;
}

bool arg_to_int64(PyObject* obj, const char* name, long long& out) {
  out = PyLong_AsLongLong(obj);
  if (out == -1 && PyErr_Occurred()) return note_while_processing(name);
  return true;
}

bool arg_to_int32(PyObject* obj, const char* name, int& out) {
  long long v = 0;
  if (!arg_to_int64(obj, name, v)) return false;
  // The range is tested on the 64-bit value before narrowing: 2147483647 passes, 2147483648 raises
  // OverflowError. out is written only on success.
  if (v < INT_MIN || v > INT_MAX) {
    raise_text(PyExc_OverflowError, "out of range integral type conversion attempted");
    return note_while_processing(name);
  }
  out = static_cast<int>(v);
  return true;
}

bool arg_to_uint32(PyObject* obj, const char* name, unsigned& out) {
  if (PyBool_Check(obj)) {
    // A bool is an int to Python, but True is no code anyone means.
    raise_text(PyExc_TypeError, "expected an integer, not bool");
    return note_while_processing(name);
  }
  // PyLong_AsUnsignedLongLong takes only int objects, so anything offering __index__, such as a
  // NumPy integer, is turned into one first. A float has no __index__ and fails here with
  // TypeError.
  PyRef index = PyRef::steal(PyNumber_Index(obj));
  if (!index) return note_while_processing(name);
  const unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // A negative integer fails in the conversion with OverflowError. 2**64 - 1 equals the error
  // value but leaves no error pending, so it goes on to the range check and is refused there.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return note_while_processing(name);
  if (v > 0xFFFFFFFFull) {
    raise_text(PyExc_OverflowError, "out of range integral type conversion attempted");
    return note_while_processing(name);
  }
  out = static_cast<unsigned>(v);
  return true;
}

namespace {

// NumPy's scalar boolean (numpy.bool, numpy.bool_ before NumPy 2), recognised by its type's name and
// module so the module does not depend on NumPy. Raised where reading the type's module raised anything but
// AttributeError (a metaclass's own code may run).
PyResult<bool> is_numpy_bool(PyObject* obj) {
  PyObject* tp = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  PyRef module = PyRef::steal(PyObject_GetAttrString(tp, "__module__"));
  if (!module) {
    if (clear_failure_of({PyExc_AttributeError})) return false;
    return common::Err{Raised{}};
  }
  if (!PyUnicode_Check(module.get())) return false;
  const PyResult<std::string> m = utf8_of(module.get());
  if (!m.ok()) return common::Err{Raised{}};
  // The module is compared first, so the type's name is read only for types that claim to come
  // from numpy.
  if (*m != "numpy") return false;
  const PyResult<std::string> n = python_type_name(obj);
  if (!n.ok()) return common::Err{Raised{}};
  return *n == "bool" || *n == "bool_";
}

}  // namespace

bool arg_to_bool(PyObject* obj, const char* name, bool& out) {
  // A Python bool skips the look-up on its type; everything else, integers included, is first
  // asked whether it is a NumPy boolean.
  PyResult<bool> numpy_bool = PyBool_Check(obj) ? PyResult<bool>(false) : is_numpy_bool(obj);
  if (!numpy_bool.ok()) return note_while_processing(name);
  if (*numpy_bool) {
    const int truth = PyObject_IsTrue(obj);
    if (truth < 0) return note_while_processing(name);
    out = truth != 0;
    return true;
  }
  if (!PyBool_Check(obj)) {
    fail_conversion(obj, "bool");
    return note_while_processing(name);
  }
  // Python has just two bool objects and bool cannot be subclassed, so identity with True decides
  // the value.
  out = obj == Py_True;
  return true;
}

bool arg_to_string(PyObject* obj, const char* name, std::string& out) {
  if (!PyUnicode_Check(obj)) {
    fail_conversion(obj, "str");
    return note_while_processing(name);
  }
  Py_ssize_t n = 0;
  const char* p = PyUnicode_AsUTF8AndSize(obj, &n);
  // Unlike utf8_of, a string that cannot be encoded is an error here, because the text is the
  // argument's value and a "?" would change it.
  if (p == nullptr) return note_while_processing(name);
  // The bytes belong to obj, hence the copy; giving the length keeps any embedded null character.
  out.assign(p, static_cast<std::size_t>(n));
  return true;
}

PyResult<std::string> python_type_name(PyObject* obj) {
  PyRef name = PyRef::steal(PyType_GetName(Py_TYPE(obj)));
  if (!name) return common::Err{Raised{}};
  return utf8_of(name.get());
}

bool fail_conversion(PyObject* obj, const char* target) {
  const PyResult<std::string> type = python_type_name(obj);
  // If even the type's name cannot be read, that error stays pending in place of the TypeError.
  if (!type.ok()) return false;
  raise_text(PyExc_TypeError, "'" + *type + "' object cannot be converted to '" + target + "'");
  return false;
}

bool arg_to_double_tuple(PyObject* obj, const char* name, std::size_t n, double* out) {
  if (!PyTuple_Check(obj)) {
    fail_conversion(obj, "tuple");
    return note_while_processing(name);
  }
  const Py_ssize_t len = PyTuple_Size(obj);
  // The length must match before the loop, which writes exactly n values to out.
  if (len != static_cast<Py_ssize_t>(n)) {
    raise_text(PyExc_ValueError, "expected tuple of length " + std::to_string(n) + ", but got tuple of length " +
                                     std::to_string(len));
    return note_while_processing(name);
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A failing item leaves the earlier ones already written, so out is not to be used after
    // false.
    if (!real_to_double(PyTuple_GetItem(obj, static_cast<Py_ssize_t>(i)), out[i])) return note_while_processing(name);
  }
  return true;
}

bool arg_to_optional_string(PyObject* obj, const char* name, std::string& out, bool& present) {
  // An absent argument and an explicit None are treated alike, and out is not written for either.
  // present is set before the conversion, so it is true even when that fails; check the return
  // value first.
  present = obj != nullptr && obj != Py_None;
  if (!present) return true;
  return arg_to_string(obj, name, out);
}

}  // namespace meridra::python
