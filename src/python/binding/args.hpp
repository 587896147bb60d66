// Argument extraction by position and keyword, with the binding layer's error texts. Methods describe
// their parameters once in a Signature; extract_args fills one slot per parameter (null when absent) or
// sets TypeError and returns false before any work is done.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "python/binding/passed_on.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

struct Param {
  const char* name;
  bool required = false;
  bool keyword_only = false;
};

class Signature {
 public:
  // qualname: the name used in messages, "Class.method()".
  Signature(const char* qualname, std::initializer_list<Param> params);

  const char* qualname() const noexcept { return qualname_; }
  std::size_t size() const noexcept { return params_.size(); }
  const Param& param(std::size_t i) const { return params_[i]; }

  // args: a tuple (may be null for none); kwargs: a dict or null. out must hold size() slots; each is set
  // to a borrowed reference or null when the argument is absent.
  bool extract(PyObject* args, PyObject* kwargs, PyObject** out) const;

 private:
  const char* qualname_;
  std::vector<Param> params_;
  std::size_t max_positional_ = 0;       // parameters before the first keyword-only one
  std::size_t required_positional_ = 0;  // required ones among those
};

// Joins quoted parameter names the way the messages want them: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string join_quoted_names(const std::vector<std::string>& names);

// Attaches the note "while processing '{name}'" to the exception currently set, keeping its type and
// message; an interrupt or an exit (is_beyond_exceptions) is left without one, being about no argument.
// Returns false so callers can `return note_while_processing(...)`.
bool note_while_processing(const char* name);

// Python's float conversion of a real number. A complex number (Python's complex, a NumPy complex scalar
// or 0-d array), which that conversion would take by its real part alone (NumPy warns and drops the
// imaginary part), is refused with TypeError. On failure the error is set and false returned. A value
// that is no number fails with TypeError, an integer too large for a double with OverflowError; what the
// value's own code raised (its __float__, __index__ or __getattr__) is passed on as it was raised.
bool real_to_double(PyObject* obj, double& out);
// Whether real_to_double refuses obj as a complex number; Raised where looking at obj raised anything but
// the AttributeError of an object without a dtype.
PyResult<bool> is_complex_number(PyObject* obj);
// The one-letter kind of obj's NumPy dtype ('b', 'i', 'u', 'f', 'c' ...); none when obj has none (looking
// it up raised AttributeError, or the kind is no one-letter str). Raised where the look-up raised anything
// else.
PyResult<std::optional<char>> numpy_dtype_kind(PyObject* obj);

// Conversions of one argument; on failure the conversion's own exception is set, with the note above.
bool arg_to_double(PyObject* obj, const char* name, double& out);
bool arg_to_int64(PyObject* obj, const char* name, long long& out);
bool arg_to_int32(PyObject* obj, const char* name, int& out);
// An integer or integer-index object from 0 to 4294967295; a bool is refused (TypeError).
bool arg_to_uint32(PyObject* obj, const char* name, unsigned& out);
// A Python bool or a NumPy boolean; integers are refused.
bool arg_to_bool(PyObject* obj, const char* name, bool& out);
bool arg_to_string(PyObject* obj, const char* name, std::string& out);
// A tuple (or tuple subclass) of exactly n items, each through real_to_double.
bool arg_to_double_tuple(PyObject* obj, const char* name, std::size_t n, double* out);
// The binding layer's refusal of a value of the wrong type: TypeError "'{type}' object cannot be
// converted to '{target}'", both named as Python names them ('int', 'str', 'tuple', 'Coordinate').
// Returns false.
bool fail_conversion(PyObject* obj, const char* target);
// The name of the object's type ("float", "NoneType"), as the type holds it: no code of a metaclass runs.
// Raised only where the interpreter runs out of memory.
PyResult<std::string> python_type_name(PyObject* obj);
// None (out stays empty, present false) or a str.
bool arg_to_optional_string(PyObject* obj, const char* name, std::string& out, bool& present);

}  // namespace meridra::python
