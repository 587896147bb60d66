// CRS: the Python face of one coordinate reference system. Construction from any user input, writers
// (WKT2:2019, PROJ string), getters, EPSG identification and equivalence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/crs_text.hpp"
#include "crs/crs_text_forms.hpp"
#include "crs/datum_identity.hpp"
#include "crs/identify.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_database.hpp"
#include "python/binding/args.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/py_class.hpp"
#include "python/binding/values.hpp"
#include "python/classes.hpp"
#include "python/crs_input.hpp"
#include "python/crs_object.hpp"
#include "python/crs_parts.hpp"
#include "python/errors.hpp"
#include "common/quoted.hpp"
#include "python/transformer.hpp"
#include "transformer/facade.hpp"

namespace meridra::python {

using common::quoted;

namespace {

using Cls = PyClass<PyCRS>;

// Raises the pending error here, so the code that reads and builds a CRS can stay with results and
// leave the Python exception to this last step. The object is made as an instance of tp, which may
// be a Python subclass when it comes from crs_new. A null tp is passed on as a failure without
// setting anything, so whoever obtained it must have left the exception set.
PyObject* finish(CrsResult result, PyObject* tp) {
  if (!result.ok()) {
    result.error().raise();
    return nullptr;
  }
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, PyCRS{std::move(result).value()});
}

// For the static constructors, which are not told the class they were called through: they make a
// plain CRS even when called on a subclass.
PyObject* finish(CrsResult result) { return finish(std::move(result), crs_type()); }

// A CRS the dataset made for a code: its stamp is that code, which counts without asking again.
PyObject* finish_from_code(CrsResult result) {
  // A failed lookup has no stamp to mark, so it goes to finish only to have its error raised.
  if (!result.ok()) return finish(std::move(result));
  PyObject* tp = crs_type();
  if (tp == nullptr) return nullptr;
  PyCRS made{std::move(result).value()};
  // Recorded before the object is made, so that counted_epsg_code finds an answer in known() and
  // does not call db::stamp_holds. This is right only for a CRS that the dataset itself returned
  // for the code; a stamp read from text has yet to be checked.
  made.stamp.keep(true);
  return Cls::create(tp, std::move(made));
}

// A writer's text, or its error as a CRSError.
PyObject* written_text(const engine::OpResult<std::string>& text) {
  if (!text.ok()) {
    crs_error_from(text.error()).raise();
    return nullptr;
  }
  return new_str(*text);
}

// Runs body(value) under a shared borrow of the CRS payload.
template <class F>
PyObject* with_crs(PyObject* self, F&& body) {
  // Hands on the CRS value alone. Methods that also need the stamp or the WKT proof borrow the
  // whole payload themselves.
  return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) { return body(p.value); });
}

PyObject* crs_new(PyTypeObject* tp, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.__new__()", {{"definition", true}});
    // Built on the first call and reused by later ones. The array receives the arguments in the
    // order of this list, and its size must match the list. The flag marks a required argument:
    // one with false may come back as null and has to be tested before it is converted.
    PyObject* a[1];
    if (!sig.extract(args, kwargs, a)) return nullptr;
    // The type passed by Python is used, not crs_type(), so that calling a subclass gives an
    // instance of that subclass.
    return finish(crs_from_user_input(a[0]), reinterpret_cast<PyObject*>(tp));
  });
}

PyObject* from_epsg(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.from_epsg()", {{"code", true}});
    PyObject* a[1];
    unsigned code = 0;
    // The order matters: a[0] holds an argument only once extract has succeeded, and the short
    // circuit keeps it from being read before that.
    if (!sig.extract(args, kwargs, a) || !arg_to_uint32(a[0], "code", code)) return nullptr;
    // The only constructor that marks the stamp as checked. The same code given as text or as an
    // integer to the others goes through finish, and its stamp is looked up on first use.
    return finish_from_code(crs_from_epsg_code(code));
  });
}

PyObject* from_proj4(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.from_proj4()", {{"proj_string", true}});
    PyObject* a[1];
    std::string text;
    if (!sig.extract(args, kwargs, a) || !arg_to_string(a[0], "proj_string", text)) return nullptr;
    // Reads the text as a PROJ string only; EPSG codes and WKT are the business of from_string.
    // usable_crs turns both a failed read and a CRS that has no usable form into the error finish
    // raises.
    return finish(usable_crs(crs::read_proj_string(text)));
  });
}

PyObject* from_wkt(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.from_wkt()", {{"wkt", true}});
    PyObject* a[1];
    std::string text;
    if (!sig.extract(args, kwargs, a) || !arg_to_string(a[0], "wkt", text)) return nullptr;
    return finish(usable_crs(crs::parse_wkt(text)));
  });
}

PyObject* from_string(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.from_string()", {{"value", true}});
    PyObject* a[1];
    std::string text;
    if (!sig.extract(args, kwargs, a) || !arg_to_string(a[0], "value", text)) return nullptr;
    return finish(parse_crs_string(text));
  });
}

PyObject* from_user_input(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.from_user_input()", {{"value", true}});
    PyObject* a[1];
    if (!sig.extract(args, kwargs, a)) return nullptr;
    // The input is tried as a CRS object, then an integer, then a str, with a bool refused before
    // the integers since Python counts it as one. A CRS passed in gives a new object with a copy
    // of its value; what is known of its stamp is not carried over and is asked for again.
    return finish(crs_from_user_input(a[0]));
  });
}

PyObject* to_epsg(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.to_epsg()", {{"min_confidence", false}});
    PyObject* a[1];
    // Applies to the search by definition and not to a stamp that counts: with min_confidence=101
    // a CRS whose stamp counts still returns its code, while no candidate scored up to 100 would
    // pass. With the default, a candidate scored 60 is dropped and one scored 80 is returned.
    int min_confidence = 70;
    if (!sig.extract(args, kwargs, a)) return nullptr;
    if (a[0] != nullptr && !arg_to_int32(a[0], "min_confidence", min_confidence)) return nullptr;
    return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) -> PyObject* {
      // A stamp that does not count (another projection or figure under the code, a code the dataset lacks)
      // leaves the CRS to be found by its definition.
      std::optional<std::uint32_t> code = counted_epsg_code(p.value, &p.stamp);
      // The search runs on a copy written out as text and read back. If no copy can be made or the
      // lookup fails, it finds nothing, so the caller gets None and no exception.
      if (!code) code = identified_epsg_code(p.value, min_confidence);
      if (!code) Py_RETURN_NONE;
      return PyLong_FromUnsignedLong(*code);
    });
  });
}

// The versions to_wkt writes, as its `version` names them (in any case): WKT2:2019 (also by the name of its
// draft, WKT2_2018), WKT2:2015 and the WKT1 GDAL writes.
constexpr std::string_view kWktVersions = "\"WKT2_2019\" (the default; \"WKT2_2018\" names it too), \"WKT2_2015\" "
                                          "and \"WKT1_GDAL\"";

// The number is the version argument of crs::write_wkt. No value means an unknown name, not the
// default, which to_wkt picks itself when no version is given. For example "wkt2_2018" gives 0 and
// "WKT1" gives none. A name added here belongs in kWktVersions too, the list the error message
// shows.
std::optional<std::uint8_t> wkt_version_named(std::string_view name) {
  if (common::equals_ignore_ascii_case(name, "WKT2_2019") || common::equals_ignore_ascii_case(name, "WKT2_2018")) {
    return 0;
  }
  if (common::equals_ignore_ascii_case(name, "WKT2_2015")) return 1;
  if (common::equals_ignore_ascii_case(name, "WKT1_GDAL")) return 2;
  return std::nullopt;
}

PyObject* to_wkt(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("CRS.to_wkt()", {{"version", false}, {"pretty", false}});
    PyObject* a[2];
    std::string version;
    bool has_version = false;
    bool pretty = false;
    if (!sig.extract(args, kwargs, a) || !arg_to_optional_string(a[0], "version", version, has_version)) {
      return nullptr;
    }
    // Converted although it has no effect on the text, so that a value of the wrong type is still
    // refused.
    if (a[1] != nullptr && !arg_to_bool(a[1], "pretty", pretty)) return nullptr;
    // The version asked for is written, or refused: another one written in its place would be read by a
    // program that takes only the version it asked for as something else, or not at all. The text is laid
    // out on indented lines whatever `pretty` says.
    const std::optional<std::uint8_t> written = has_version ? wkt_version_named(version) : std::uint8_t{0};
    if (!written) {
      crs_error_from("to_wkt: unknown WKT version " + quoted(version) + "; the versions written are " +
                     std::string(kWktVersions))
          .raise();
      return nullptr;
    }
    return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) -> PyObject* {
      // The payload's own wkt_proof goes to the writer along with the value, which is why this
      // borrows the payload and does not use with_crs.
      return written_text(crs::write_wkt(p.value, *written, &p.wkt_proof));
    });
  });
}

// A CRS that the PROJ writer cannot express raises CRSError here, whereas crs_display_text takes
// the same failure quietly and shows "unknown".
PyObject* to_proj4(PyObject* self, PyObject*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* {
    return written_text(crs::to_proj_string(value));
  });
}

PyObject* get_name(PyObject* self, void*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* {
    // Both an empty name and the literal "unknown" count as no name and give None. The view points
    // into the CRS, so the Python string has to be made while the borrow lasts.
    std::optional<std::string_view> name = known_name(value);
    if (!name) Py_RETURN_NONE;
    return new_str(*name);
  });
}

// Compares the single kind of the CRS itself, so at most one of the five getters made from this is
// True. Each kind gets a function of its own because the getter table takes plain function
// pointers.
template <crs::CrsKind Kind>
PyObject* get_is_kind(PyObject* self, void*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* { return PyBool_FromLong(value.kind() == Kind); });
}

PyObject* get_axis_info(PyObject* self, void*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* { return make_axis_info_list(value); });
}

// Only a CRS whose stamped EPSG code counts has an area of use: the database extent of its code. A code
// without an extent has the area of use of the facade from the CRS to itself (that of its operation), built
// only then: a CRS that no facade can be built for (a vertical CRS) still has its extent. No failure reaches
// Python.
std::optional<crs::Usage> epsg_area_of_use(const PyCRS& p) {
  const crs::Crs& value = p.value;
  const std::optional<std::uint32_t> code = counted_epsg_code(value, &p.stamp);
  if (!code) return std::nullopt;
  // Two layers to tell apart: a failed result means the database could not answer and ends the
  // search, while a good result holding no box means that the code has no extent and leads on to
  // the facade.
  engine::OpResult<std::optional<crs::GeoBox>> box = db::area_of_use("EPSG", std::to_string(*code));
  if (!box.ok()) return std::nullopt;
  if (box->has_value()) return crs::usage_of(**box);
  engine::OpResult<transformer::Facade> facade = facade_between(value, value);
  if (!facade.ok()) return std::nullopt;
  return facade->area_of_use();
}

PyObject* get_area_of_use(PyObject* self, void*) {
  return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) -> PyObject* {
    const std::optional<crs::Usage> area = epsg_area_of_use(p);
    // None also for a CRS without a stamp that to_epsg could still identify: this getter does not
    // search by definition. The tuple order is west, south, east, north.
    if (!area) Py_RETURN_NONE;
    return Py_BuildValue("(dddd)", area->west, area->south, area->east, area->north);
  });
}

PyObject* get_datum_name(PyObject* self, void*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* {
    std::optional<std::string> name = value.datum_name();
    if (!name) Py_RETURN_NONE;
    return new_str(*name);
  });
}

PyObject* get_ellipsoid(PyObject* self, void*) {
  return with_crs(self, [&](const crs::Crs& value) -> PyObject* {
    std::optional<crs::EllipsoidInfo> info = value.ellipsoid_info();
    if (!info) Py_RETURN_NONE;
    return make_ellipsoid(*info);
  });
}

PyObject* crs_str(PyObject* self) {
  return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) -> PyObject* {
    // Shows the first that exists of the counted code, the name, the PROJ string and "unknown".
    // Passing the stamp lets the first call keep the database's answer for later calls of str,
    // repr, to_epsg and area_of_use. If the database cannot be asked, the stamped code is shown
    // and nothing is kept, so the next call asks again.
    return new_str(crs_display_text(p.value, &p.stamp));
  });
}

PyObject* crs_repr(PyObject* self) {
  return with_shared_payload<PyCRS>(self, [&](const PyCRS& p) -> PyObject* {
    return new_str("CRS(" + quoted(crs_display_text(p.value, &p.stamp)) + ")");
  });
}

// Equal where the two place points alike: the same CRS on the same datum. The definitions are compared
// first; the datums of those that agree are looked up in a database the process keeps. Without the database
// no datum is known by its name or code, and only the definitions and datum names are compared.
bool equal_crs(const crs::Crs& a, const crs::Crs& b) {
  // A mismatch is settled here, before the database is borrowed.
  if (!crs::same_definitions(a, b)) return false;
  engine::OpResult<db::LentDatabase> database = db::lend_crs_database();
  if (database.ok()) return crs::on_same_datums(a, b, **database, database->constant_contents());
  crs::EmptyDatabaseLookup none;
  return crs::on_same_datums(a, b, none);
}

PyObject* crs_richcompare(PyObject* self, PyObject* other, int op) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    // Only == is worked out here; != is derived from it below, so the two follow one rule.
    if (op == Py_EQ) {
      // NotImplemented lets Python try the other operand and then fall back to identity, so
      // comparing a CRS with a str or None gives False and no exception.
      if (!Cls::check(crs_type(), other)) Py_RETURN_NOTIMPLEMENTED;
      // Both borrows must last until equal_crs returns, as it works on references into the two
      // payloads. They are shared ones because self and other may be the same object.
      SharedBorrow b(Cls::borrow(self));
      if (!b.ok()) return nullptr;
      SharedBorrow bo(Cls::borrow(other));
      if (!bo.ok()) return nullptr;
      return PyBool_FromLong(equal_crs(Cls::payload(self).value, Cls::payload(other).value));
    }
    if (op == Py_NE) return negated_equality(self, other);
    // The ordering operators end here; Python raises TypeError for them unless the other operand
    // handles the comparison.
    Py_RETURN_NOTIMPLEMENTED;
  });
}

// With METH_STATIC Python passes null in place of self, which is why the constructors leave their
// first parameter unnamed.
constexpr int kStatic = METH_VARARGS | METH_KEYWORDS | METH_STATIC;
constexpr int kMethod = METH_VARARGS | METH_KEYWORDS;

// CPython reads the docstring part before "--" as the signature for help and inspect, and the rest
// as the text. The names and defaults there are repeated by hand from the Signature and the body
// of each function, so change them together. The table needs static storage, since the type keeps
// pointers into it, and the null entry ends it.
PyMethodDef methods[] = {
    {"from_epsg", as_cfunction(&from_epsg), kStatic, "from_epsg(code)\n--\n\nLooks up a CRS by EPSG code."},
    {"from_proj4", as_cfunction(&from_proj4), kStatic,
     "from_proj4(proj_string)\n--\n\nParses a CRS from a PROJ string."},
    {"from_wkt", as_cfunction(&from_wkt), kStatic, "from_wkt(wkt)\n--\n\nParses a CRS from a WKT string."},
    {"from_string", as_cfunction(&from_string), kStatic,
     "from_string(value)\n--\n\nParses a CRS from a string (EPSG authority code, PROJ, or WKT)."},
    {"from_user_input", as_cfunction(&from_user_input), kStatic,
     "from_user_input(value)\n--\n\nParses a CRS from any supported user input (string / int / CRS)."},
    {"to_epsg", as_cfunction(&to_epsg), kMethod,
     "to_epsg($self, min_confidence=70)\n--\n\n"
     "Returns the EPSG code of this CRS, or `None` if no candidate meets `min_confidence`.\n\n"
     "An exact, already stamped \"EPSG\" identifier is used first (confidence 100), where the\n"
     "dataset holds a CRS of that code that computes as this one does (the same kind, projection\n"
     "and figure); str, repr and area_of_use show the code by the same rule. When the CRS carries\n"
     "none (for example one read from a raw PROJ string or from WKT without an authority code), or\n"
     "one the dataset lacks or of another kind, projection or figure, the confidence-scored reverse\n"
     "lookup `identify_crs` runs against the embedded EPSG database: a geographic, projected or\n"
     "geocentric CRS that is the same as a database CRS (figure, prime meridian, axes and units; a\n"
     "projected CRS's method and parameters) scores 90 when the names agree, 80 when the text names\n"
     "the datum or one datum fits, and 60 when several do (a guess, below the default); a vertical\n"
     "or compound CRS of a database CRS's name and definition scores 90. The highest-confidence\n"
     "\"EPSG\" candidate whose score is at least `min_confidence` is returned, or `None` if none\n"
     "qualifies."},
    {"to_wkt", as_cfunction(&to_wkt), kMethod,
     "to_wkt($self, version=None, pretty=False)\n--\n\nSerializes to WKT (WKT2:2019 by default).\n\n"
     "`version` names the version written: \"WKT2_2019\" (the default; \"WKT2_2018\" names it\n"
     "too), \"WKT2_2015\" or \"WKT1_GDAL\", in any case; any other raises `CRSError`. The text is\n"
     "laid out on indented lines whatever `pretty` (a `bool`) says."},
    {"to_proj4", as_cfunction(&to_proj4), METH_NOARGS, "to_proj4($self)\n--\n\nSerializes to a PROJ string."},
    {nullptr, nullptr, 0, nullptr},
};

// The null setters make the attributes read-only, so assigning to one raises AttributeError. The
// all-null entry ends the table.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, "The CRS name, or `None` if unnamed.", nullptr},
    {"is_geographic", &get_is_kind<crs::CrsKind::Geographic>, nullptr, "`True` if this is a geographic CRS.",
     nullptr},
    {"is_projected", &get_is_kind<crs::CrsKind::Projected>, nullptr, "`True` if this is a projected CRS.", nullptr},
    {"is_geocentric", &get_is_kind<crs::CrsKind::Geocentric>, nullptr, "`True` if this is a geocentric CRS.",
     nullptr},
    {"is_vertical", &get_is_kind<crs::CrsKind::Vertical>, nullptr, "`True` if this is a vertical CRS.", nullptr},
    {"is_compound", &get_is_kind<crs::CrsKind::Compound>, nullptr, "`True` if this is a compound CRS.", nullptr},
    {"axis_info", &get_axis_info, nullptr,
     "The list of coordinate-system axes, in axis order: latitude first for a\ngeographic CRS from an EPSG "
     "code or a `+proj=longlat` string.",
     nullptr},
    {"area_of_use", &get_area_of_use, nullptr,
     "The CRS area of use as `(west, south, east, north)` degrees, if known.", nullptr},
    {"datum_name", &get_datum_name, nullptr, "The datum name, if any.", nullptr},
    {"ellipsoid", &get_ellipsoid, nullptr, "The ellipsoid parameters, if any.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Construction happens wholly in Py_tp_new, and nothing in these tables changes the CRS value
// afterwards. The kept stamp answer relies on that: a method that altered the value would also
// have to discard it.
ClassDef describe() {
  return ClassDef{
      "meridra.CRS",
      "CRS(definition)\n--\n\nA Coordinate Reference System: a datum, a coordinate system and, for projected CRSs, a "
      "map projection.",
      methods,
      getsets,
      {
          {Py_tp_new, reinterpret_cast<void*>(&crs_new)},
          {Py_tp_str, reinterpret_cast<void*>(&crs_str)},
          {Py_tp_repr, reinterpret_cast<void*>(&crs_repr)},
          {Py_tp_richcompare, reinterpret_cast<void*>(&crs_richcompare)},
      },
  };
}

}  // namespace

PyObject* crs_type() { return Cls::type(&describe); }

// Makes the object with its stamp unchecked, even if the value came from the database, so the
// first use of the code looks it up.
PyObject* make_crs_object(crs::Crs value) {
  PyObject* tp = crs_type();
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, PyCRS{std::move(value)});
}

// Gives a copy, which the caller may use after the borrow has ended. No value means either that
// obj is no CRS or that it could not be borrowed, and in both cases a caller such as
// crs_from_user_input goes on to try other kinds of input.
std::optional<crs::Crs> crs_object_value(PyObject* obj) {
  if (!Cls::check(crs_type(), obj)) return std::nullopt;
  SharedBorrow b(Cls::borrow(obj));
  if (!b.ok()) {
    // Having no value is not reported as an error, so the exception of the failed borrow must not
    // stay set: it would surface in some later, unrelated Python call.
    PyErr_Clear();
    return std::nullopt;
  }
  return Cls::payload(obj).value;
}

// Copies the shared pointer and not the codes, so the caller and the object share one set, which
// stays alive even if the Python object is freed first. As with crs_object_value, an obj that is
// no CRS or cannot be borrowed gives null with no exception set.
std::shared_ptr<crs::KeptDatabaseCodes> crs_object_kept_codes(PyObject* obj) {
  if (!Cls::check(crs_type(), obj)) return nullptr;
  SharedBorrow b(Cls::borrow(obj));
  if (!b.ok()) {
    PyErr_Clear();
    return nullptr;
  }
  return Cls::payload(obj).kept_codes;
}

}  // namespace meridra::python
