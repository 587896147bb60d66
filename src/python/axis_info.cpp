// AxisInfo: one coordinate-system axis (name, abbreviation, direction word, unit) as Python sees it.
#include <string>
#include <vector>

#include "python/binding/guard.hpp"
#include "python/binding/py_class.hpp"
#include "python/binding/values.hpp"
#include "python/binding/py_ref.hpp"
#include "python/classes.hpp"
#include "python/crs_parts.hpp"
#include "common/quoted.hpp"

namespace meridra::python {

using common::quoted;

namespace {

// Holds its own copies of the texts, so a Python object stays valid after the CRS it came from is
// gone.
struct PyAxisInfo {
  std::string name;
  std::string abbrev;
  std::string direction;
  std::string unit_name;
  double unit_conversion_factor = 1.0;
};

using Cls = PyClass<PyAxisInfo>;

// The field is a template argument because the getter table takes plain function pointers, which
// cannot carry a captured member.
template <std::string PyAxisInfo::*Field>
PyObject* get_text(PyObject* self, void*) {
  return with_shared_payload<PyAxisInfo>(self, [](const PyAxisInfo& a) { return new_str(a.*Field); });
}

PyObject* get_factor(PyObject* self, void*) {
  return with_shared_payload<PyAxisInfo>(
      self, [](const PyAxisInfo& a) { return PyFloat_FromDouble(a.unit_conversion_factor); });
}

// The conversion factor is left out of the text; the four strings are quoted.
PyObject* axis_info_repr(PyObject* self) {
  return with_shared_payload<PyAxisInfo>(self, [](const PyAxisInfo& a) {
    return new_str("AxisInfo(name=" + quoted(a.name) + ", abbrev=" + quoted(a.abbrev) + ", direction=" +
                   quoted(a.direction) + ", unit_name=" + quoted(a.unit_name) + ")");
  });
}

// The null setters make the attributes read-only. Python reads entries until the all-null one, so
// that must stay last, and it keeps pointers into the table, which therefore has static storage.
PyGetSetDef getsets[] = {
    {"name", &get_text<&PyAxisInfo::name>, nullptr, nullptr, nullptr},
    {"abbrev", &get_text<&PyAxisInfo::abbrev>, nullptr, nullptr, nullptr},
    {"direction", &get_text<&PyAxisInfo::direction>, nullptr, nullptr, nullptr},
    {"unit_name", &get_text<&PyAxisInfo::unit_name>, nullptr, nullptr, nullptr},
    {"unit_conversion_factor", &get_factor, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

ClassDef describe() {
  return ClassDef{"meridra.AxisInfo",
                  "A single coordinate-system axis (name, abbreviation, direction, unit).",
                  nullptr,
                  getsets,
                  {{Py_tp_repr, reinterpret_cast<void*>(&axis_info_repr)}}};
}

}  // namespace

PyObject* axis_info_type() { return Cls::type(&describe); }

// Returns a new list owned by the caller, or null on failure. The axes are gathered in C++ first,
// so the list can be created at its final length.
PyObject* make_axis_info_list(const crs::Crs& crs) {
  std::vector<PyAxisInfo> payloads;
  const std::size_t count = crs.axis_count();
  payloads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<crs::AxisInfo> axis = crs.axis_at(i);
    // An index without an axis is skipped, so the list may be shorter than axis_count; for three
    // indices with one empty it has two items.
    if (!axis) continue;
    // axis is a local copy of this round, so its strings can be moved out.
    payloads.push_back(PyAxisInfo{std::move(axis->name), std::move(axis->abbreviation),
                                  std::string(crs::axis_direction_text(axis->direction)),
                                  std::move(axis->unit_name), axis->unit_factor});
  }
  PyObject* tp = axis_info_type();
  if (tp == nullptr) return nullptr;
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(payloads.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    PyObject* item = Cls::create(tp, std::move(payloads[i]));
    // Returning here lets PyRef drop the partly filled list, along with the items already stored;
    // Python accepts the slots that are still null.
    if (item == nullptr) return nullptr;
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);  // steals item
  }
  // Gives up the PyRef's ownership, so its destructor does not free the list being returned.
  return list.release();
}

}  // namespace meridra::python
