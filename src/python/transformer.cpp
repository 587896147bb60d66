// Transformer: construction (a facade pair between two CRSs, or a compiled pipeline), the read-only
// attributes, version() and the text form. The transform methods live with the point road and the batch
// loops.
#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "db/crs_database.hpp"
#include "python/binding/args.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/passed_on.hpp"
#include "python/binding/py_class.hpp"
#include "python/binding/str_text.hpp"
#include "python/binding/values.hpp"
#include "python/classes.hpp"
#include "python/crs_input.hpp"
#include "python/crs_object.hpp"
#include "python/errors.hpp"
#include "python/kept_text_crs.hpp"
#include "common/quoted.hpp"
#include "python/transformer.hpp"

namespace meridra::python {

using common::quoted;

namespace {

using Cls = PyClass<PyTransformer>;

// Handed to Python unchanged by version(); it is a literal, so the reported version changes only
// when this line does.
constexpr const char* kVersion = "0.1.5";

using TransformerResult = common::Result<PyTransformer, PendingError>;

// A CRS argument and where what its identification finds is kept: a CRS object keeps its own, a text
// given before is kept by the process under the text (kept_text_crs), with its CRS shared; a text given
// for the first time keeps nothing, its CRS held alone; anything else keeps nothing and holds its own CRS.
struct CrsArgument {
  // Filled for each text that could be read and parsed. crs_argument fills exactly one of shared
  // and own, and crs() relies on that.
  std::shared_ptr<const crs::Crs> shared;
  // Filled on the general conversion path, for CRS objects and other inputs that are not readable
  // text.
  std::optional<crs::Crs> own;
  // Null where there is nowhere to keep a finding. build_transformer passes it on as a raw
  // pointer, so the argument has to stay alive until the facade is built.
  std::shared_ptr<crs::KeptDatabaseCodes> kept;

  // The reference points into this argument or into the CRS it shares, so it must not outlive the
  // argument. With neither member filled, the dereference of own would be undefined.
  const crs::Crs& crs() const { return shared != nullptr ? *shared : *own; }
};

// Turns one constructor argument into a CRS. Text is first looked up among the kept texts, then
// parsed, then possibly kept; everything else goes through crs_from_user_input. Failures are
// returned as a PendingError and not raised here: construct raises them in one place.
common::Result<CrsArgument, PendingError> crs_argument(PyObject* obj) {
  if (PyUnicode_Check(obj)) {
    const StrText str(obj);
    // A string that could not be read ends here with that failure. This differs from a string that
    // has no text, which falls through to the general conversion at the bottom.
    if (str.failed()) return common::Err{passed_on()};
    // None for a lone surrogate: refused below as no CRS.
    if (const std::optional<std::string_view> text = str.text()) {
      // The same key serves the lookup, the parse (through key.text) and the keeping, so a CRS is
      // stored under exactly the text it was read from.
      const KeptTextKey key = kept_text_key(*text);
      if (std::optional<KeptTextCrs> kept = kept_text_crs(key)) {
        // A hit skips the parse. The codes come along as a shared pointer, so a finding made
        // through this argument also reaches other holders of the same codes.
        return CrsArgument{std::move(kept->crs), std::nullopt, std::move(kept->codes)};
      }
      // Moved once, to where it stays: a CRS is large, and the argument is moved on whole.
      common::Result<std::shared_ptr<const crs::Crs>, PendingError> read = parse_shared_crs_string(key.text);
      if (!read.ok()) return common::Err{std::move(read).error()};
      std::shared_ptr<const crs::Crs> crs = std::move(read).value();
      // With null codes the CRS still works as usual; only the result of its identification has no
      // place to be stored.
      if (!text_to_keep(key)) return CrsArgument{std::move(crs), std::nullopt, nullptr};
      // The codes start out empty, because identification happens later, when the facade is built.
      // Entry and argument are meant to share this one object, so it is created before the entry
      // is stored.
      KeptTextCrs fresh{std::move(crs), std::make_shared<crs::KeptDatabaseCodes>()};
      // This has to come before the moves in the return below: storing fresh after them would keep
      // an entry with null pointers.
      keep_text_crs(key, fresh);
      return CrsArgument{std::move(fresh.crs), std::nullopt, std::move(fresh.codes)};
    }
  }
  // Reached by everything that is not a str, and by a str whose text() gave nothing.
  CrsResult read = crs_from_user_input(obj);
  if (!read.ok()) return common::Err{std::move(read).error()};
  // The CRS value carries no codes of its own here, so obj is asked for them separately; the
  // shared pointer keeps them alive next to the converted CRS.
  return CrsArgument{nullptr, std::move(read).value(), crs_object_kept_codes(obj)};
}

// Reads the source before the target, so when both are unusable the error is about the source.
// Both arguments are locals that live to the end, which keeps the CRS references and the raw kept
// pointers valid while facade_between runs.
TransformerResult build_transformer(PyObject* first, PyObject* second, bool always_xy,
                                    const std::optional<std::array<double, 4>>& area) {
  common::Result<CrsArgument, PendingError> source = crs_argument(first);
  if (!source.ok()) return common::Err{std::move(source).error()};
  common::Result<CrsArgument, PendingError> target = crs_argument(second);
  if (!target.ok()) return common::Err{std::move(target).error()};
  crs::OperationOptions options;
  // The bounds go in by position as west, south, east, north, the order check_area_of_interest has
  // already relied on. Without an area the options keep their defaults.
  if (area) options.area_of_interest = crs::GeoBox{(*area)[0], (*area)[1], (*area)[2], (*area)[3]};
  // A CRS object (or a text seen before) keeps what its first transformer's identification found, for
  // the transformers after it. One facade serves both directions: the candidates are searched once.
  engine::OpResult<transformer::Facade> facade =
      facade_between(source->crs(), target->crs(), options,
                     {source->kept.get(), target->kept.get()});
  if (!facade.ok()) return common::Err{proj_error_from(facade.error())};
  // Set on the finished facade: facade_between never sees the flag, so it has no influence on
  // which operation is chosen.
  facade->settings().always_xy = always_xy;
  // The area is stored a second time beside the facade, because the area_of_interest attribute
  // reads it back from the transformer and not from the options.
  return PyTransformer(std::move(facade).value(), area);
}

// An area of interest that names no place is refused rather than left to match no operation, which would
// silently leave the ballpark: a NaN bound, or south above north. West above east is an area across the
// antimeridian.
bool check_area_of_interest(const std::array<double, 4>& area) {
  // Indexed in step with the area array; reordering one without the other would name the wrong
  // bound in the message.
  static constexpr const char* kBounds[] = {"west", "south", "east", "north"};
  // The NaN test has to come before the comparison of south and north: a comparison with NaN is
  // false, so (5, NaN, 15, 55) would pass that test unnoticed.
  for (std::size_t i = 0; i < area.size(); ++i) {
    if (std::isnan(area[i])) {
      raise_text(PyExc_ValueError, std::string("area_of_interest: the ") + kBounds[i] + " bound is NaN");
      return false;
    }
  }
  // Only strictly above is refused, so an area with south equal to north passes. For example (5,
  // 55, 15, 47) fails because 55 > 47, while (170, -20, -170, -10) passes: its west exceeds its
  // east, which is not tested.
  if (area[1] > area[3]) {
    raise_text(PyExc_ValueError, "area_of_interest: south (" + common::format_shortest(area[1]) +
                                     ") is above north (" + common::format_shortest(area[3]) +
                                     "); the order is (west, south, east, north)");
    return false;
  }
  return true;
}

// Shared by the constructor and from_crs, which differ only in parameter names and the type created.
PyObject* construct(const Signature& sig, PyObject* tp, PyObject* args, PyObject* kwargs) {
  // Filled in the order of the signature's parameters. Both callers' signatures must therefore
  // list source, target, always_xy and area_of_interest in this order, whatever names they use.
  PyObject* a[4];
  if (!sig.extract(args, kwargs, a)) return nullptr;
  bool always_xy = false;
  // An optional argument that was left out is null here, and the default false then stands.
  if (a[2] != nullptr && !arg_to_bool(a[2], "always_xy", always_xy)) return nullptr;
  std::optional<std::array<double, 4>> area;
  // Leaving the area out and passing None mean the same: area stays empty and the bounds check is
  // skipped.
  if (a[3] != nullptr && a[3] != Py_None) {
    // The array has to exist before the conversion, which writes the four numbers straight into
    // it. The bounds are checked only once all four have been read.
    area.emplace();
    if (!arg_to_double_tuple(a[3], "area_of_interest", 4, area->data()) || !check_area_of_interest(*area)) {
      return nullptr;
    }
  }
  TransformerResult t = build_transformer(a[0], a[1], always_xy, area);
  if (!t.ok()) {
    // The point where the errors returned by crs_argument and build_transformer become a Python
    // exception; returning null without it would leave Python with no exception set.
    t.error().raise();
    return nullptr;
  }
  if (tp == nullptr) return nullptr;
  return Cls::create(tp, std::move(t).value());
}

PyObject* transformer_new(PyTypeObject* tp, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("Transformer.__new__()",
                               {{"from_crs", true}, {"to_crs", true}, {"always_xy"}, {"area_of_interest"}});
    // Passes on the type being instantiated, so calling a subclass creates an instance of that
    // subclass.
    return construct(sig, reinterpret_cast<PyObject*>(tp), args, kwargs);
  });
}

// A static method receives no class, so the result has the type transformer_type() gives, even
// when it is called through a subclass.
PyObject* from_crs(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("Transformer.from_crs()",
                               {{"crs_from", true}, {"crs_to", true}, {"always_xy"}, {"area_of_interest"}});
    return construct(sig, transformer_type(), args, kwargs);
  });
}

// Bypasses crs_argument and build_transformer: the string is compiled directly into a facade. The
// transformer is created without an area, so area_of_interest reads as None.
PyObject* from_pipeline(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    static const Signature sig("Transformer.from_pipeline()", {{"pipeline", true}});
    PyObject* a[1];
    std::string text;
    if (!sig.extract(args, kwargs, a) || !arg_to_string(a[0], "pipeline", text)) return nullptr;
    engine::OpResult<transformer::Facade> facade = transformer::build_pipeline_facade(text);
    if (!facade.ok()) {
      proj_error_from(facade.error()).raise();
      return nullptr;
    }
    PyObject* tp = transformer_type();
    if (tp == nullptr) return nullptr;
    return Cls::create(tp, PyTransformer(std::move(facade).value()));
  });
}

PyObject* version(PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* { return PyUnicode_FromString(kVersion); });
}

// The attribute getters and the text form go through this shared borrow, so their bodies get the
// transformer as const and can only read it.
template <class F>
PyObject* with_transformer(PyObject* self, F&& body) {
  return with_shared_payload<PyTransformer>(self, std::forward<F>(body));
}

// One body serves both attributes; the template argument picks the side, and the getset table
// instantiates it once for each.
template <bool Source>
PyObject* get_crs(PyObject* self, void*) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    const std::optional<crs::Crs>& side = Source ? t.facade.source() : t.facade.target();
    if (!side) Py_RETURN_NONE;
    // Built from the CRS inside the facade. The transformer does not hold on to the Python object
    // given at construction, so callers should not expect that same object back.
    return make_crs_object(*side);
  });
}

// A pipeline's facade reports false: a pipeline writes its own axis order.
PyObject* get_always_xy(PyObject* self, void*) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    return PyBool_FromLong(t.facade.settings().always_xy);
  });
}

PyObject* get_area_of_interest(PyObject* self, void*) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    if (!t.area_of_interest) Py_RETURN_NONE;
    const std::array<double, 4>& a = *t.area_of_interest;
    return Py_BuildValue("(dddd)", a[0], a[1], a[2], a[3]);
  });
}

PyObject* transformer_repr(PyObject* self) {
  return with_transformer(self, [&](const PyTransformer& t) -> PyObject* {
    const transformer::Facade& f = t.facade;
    // The lack of a source or target CRS is what marks a pipeline here; no separate flag is
    // stored.
    if (!f.source() || !f.target()) return new_str("Transformer.from_pipeline(" + quoted(f.operation_text()) + ")");
    // The area of interest is left out of the text, so two transformers that differ only in their
    // area print alike.
    return new_str("Transformer(from_crs=" + quoted(crs_display_text(*f.source(), nullptr)) +
                   ", to_crs=" + quoted(crs_display_text(*f.target(), nullptr)) +
                   ", always_xy=" + (f.settings().always_xy ? "True" : "False") + ")");
  });
}

// With METH_STATIC the first C parameter carries no object, which is why from_crs and
// from_pipeline leave it unnamed.
constexpr int kStatic = METH_VARARGS | METH_KEYWORDS | METH_STATIC;
constexpr int kMethod = METH_VARARGS | METH_KEYWORDS;

// The line before "--" in each docstring is what Python's introspection shows as the signature. It
// is separate from the Signature object that actually parses the arguments, so a changed parameter
// has to be edited in both. The null entry at the end stops the interpreter's walk through the
// table.
PyMethodDef methods[] = {
    {"from_crs", as_cfunction(&from_crs), kStatic,
     "from_crs(crs_from, crs_to, always_xy=False, area_of_interest=None)\n--\n\n"
     "Constructs a transformer between two CRSs; equivalent to calling the class. Reads as\n"
     "`Transformer.from_crs(crs_from, crs_to, always_xy=...)`."},
    {"transform", as_cfunction(&transformer_transform), kMethod,
     "transform($self, xx, yy, zz=None, *, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms coordinates.\n\n`xx`/`yy` (and optional `zz`) may be scalars, or any array-like\n"
     "(`list`, `tuple`, `numpy.ndarray`, `array.array`, `memoryview`). Scalars\nreturn a tuple; array-likes "
     "return a tuple of new lists. The compute\nloop runs with the GIL released for array-likes.\n\n"
     "Coordinates go in and come out in each CRS's own axis order: on a side\nwhose CRS is geographic, from an "
     "EPSG code or a `+proj=longlat` string,\nthe first value (`xx`) is the latitude, unless the transformer "
     "was made\nwith `always_xy=True`. A pipeline runs longitude first.\n\n"
     "* `direction` \u2014 `'FORWARD'` (default), `'INVERSE'`, or `'IDENT'`.\n* `radians` \u2014 treat geographic "
     "angular values as radians instead of\n  degrees on both input and output.\n* `errcheck` \u2014 when `True`, "
     "raise [`ProjError`] on a bad point; when\n  `False` (default), emit `inf` for that point and continue."},
    {"transform_coordinate", as_cfunction(&transformer_transform_coordinate), kMethod,
     "transform_coordinate($self, coord, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms a single [`Coordinate`], preserving its height component."},
    {"transform_point", as_cfunction(&transformer_transform_point), kMethod,
     "transform_point($self, x, y, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms a single 2D coordinate, returning `(x, y)`.\n\nRetained for convenience; equivalent to "
     "`transform(x, y, ...)`."},
    {"transform_xyz", as_cfunction(&transformer_transform_xyz), kMethod,
     "transform_xyz($self, x, y, z, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms a single 3D coordinate, returning `(x, y, z)`."},
    {"transform_many", as_cfunction(&transformer_transform_many), kMethod,
     "transform_many($self, coords, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms a batch of 2D coordinates given as a list of `(x, y)` tuples,\nreleasing the GIL around the "
     "compute loop."},
    {"itransform", as_cfunction(&transformer_itransform), kMethod,
     "itransform($self, points, direction=None, radians=False, errcheck=False)\n--\n\n"
     "Transforms an iterable of coordinate tuples and returns a list of the transformed tuples.\n\n"
     "`points` may be any iterable (a list, a NumPy array of rows, a generator) except a\n"
     "`str`; each point is a sequence `(x, y)` or `(x, y, z)` and all points must share the\n"
     "same arity. The input is evaluated eagerly, before the compute loop runs with the\n"
     "GIL released. Axis order as for `transform`."},
    {"from_pipeline", as_cfunction(&from_pipeline), kStatic,
     "from_pipeline(pipeline)\n--\n\n"
     "Constructs a transformer that runs an arbitrary PROJ pipeline string.\n\n"
     "The string may be a full `+proj=pipeline +step ...` chain or any single PROJ operation\n"
     "string; it is compiled and run directly by the low-level engine, without CRS-to-CRS\n"
     "operation selection. Such a transformer has no source or target CRS (`source_crs` and\n"
     "`target_crs` return `None`) and reports `always_xy` as `False`, because pipelines define\n"
     "their own axis and unit conventions. Angular values are degrees on the angular side of\n"
     "the pipeline unless `radians=True` is passed to `transform`."},
    {"version", as_cfunction(&version), METH_NOARGS | METH_STATIC,
     "version()\n--\n\nReturns the version string of the meridra package."},
    {nullptr, nullptr, 0, nullptr},
};

// The null setters make the attributes read-only: assigning to one raises AttributeError. The
// closing null entry ends the table.
PyGetSetDef getsets[] = {
    {"source_crs", &get_crs<true>, nullptr, "The source CRS, or `None` for a pipeline transformer.",
     nullptr},
    {"target_crs", &get_crs<false>, nullptr, "The target CRS, or `None` for a pipeline transformer.",
     nullptr},
    {"always_xy", &get_always_xy, nullptr,
     "Whether GIS `(x, y)` axis order is forced regardless of the CRS. Always\n`False` for a pipeline transformer.",
     nullptr},
    {"area_of_interest", &get_area_of_interest, nullptr,
     "The area of interest supplied at construction, as\n`(west, south, east, north)` degrees, if any. Always "
     "`None` for a\npipeline transformer.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Ties the tables and the two slot functions to the type. The tables have static storage, so
// pointers to them stay valid for as long as the type exists.
ClassDef describe() {
  return ClassDef{
      "meridra.Transformer",
      "Transformer(from_crs, to_crs, always_xy=False, area_of_interest=None)\n--\n\nWraps a "
      "coordinate-transformation backend (a CRS-to-CRS facade pair, or a\nraw `+proj=pipeline` program) for use "
      "in Python.\n\nBetween two CRSs, coordinates go in and come out in each CRS's own axis\norder: latitude "
      "first for a geographic CRS from an EPSG code or a\n`+proj=longlat` string. `always_xy=True` makes every "
      "side longitude\n(easting) first.",
      methods,
      getsets,
      {
          {Py_tp_new, reinterpret_cast<void*>(&transformer_new)},
          {Py_tp_repr, reinterpret_cast<void*>(&transformer_repr)},
      },
  };
}

}  // namespace

// Can return null, which from_pipeline checks before it creates an object.
PyObject* transformer_type() { return Cls::type(&describe); }

// A database that cannot be lent is not an error at this point: the facade is then built with a
// null database, and any failure comes from build_facade itself.
engine::OpResult<transformer::Facade> facade_between(const crs::Crs& source, const crs::Crs& target,
                                                     const crs::OperationOptions& options,
                                                     const transformer::KeptIdentifications& kept) {
  // Kept as a local because build_facade gets only a raw pointer; the loan has to last until that
  // call returns.
  engine::OpResult<db::LentDatabase> lookup = db::lend_crs_database();
  // Without the database nothing was searched, and nothing is kept.
  return transformer::build_facade(source, target, nullptr, options, lookup.ok() ? lookup->get() : nullptr,
                                   lookup.ok() ? kept : transformer::KeptIdentifications{});
}


}  // namespace meridra::python
