#include "python/crs_input.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/bound_crs.hpp"
#include "crs/crs_text.hpp"
#include "crs/crs_text_forms.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/identify.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_database.hpp"
#include "python/binding/args.hpp"
#include "python/binding/passed_on.hpp"
#include "python/binding/py_ref.hpp"
#include "python/binding/str_text.hpp"
#include "python/crs_object.hpp"
#include "python/epsg_code_pair.hpp"
#include "python/errors.hpp"
#include "common/quoted.hpp"

namespace meridra::python {

using common::quoted;

namespace {

constexpr const char* kNotACrs = "expected a CRS, an EPSG integer code, or a CRS string (EPSG:NNNN / PROJ / WKT)";

// The refusal of what is no CRS; `type` names the value's type where the message says it.
CrsResult not_a_crs(std::string_view type) {
  std::string message(kNotACrs);
  if (!type.empty()) message.append(", not ").append(type);
  return common::Err{crs_error_from(std::move(message))};
}

// An integer argument as an EPSG code: the code, or the refusal that says what is wrong with it.
using EpsgInteger = std::optional<common::Result<std::uint32_t, PendingError>>;

// The integer's digits for a message; a shortened form for one whose digits would fill it (or that Python
// will not write out in full).
std::string integer_text(PyObject* index) {
  constexpr std::size_t kShown = 40;
  PyRef text = PyRef::steal(PyObject_Str(index));
  Py_ssize_t size = 0;
  const char* bytes = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
  if (bytes == nullptr) {
    PyErr_Clear();
    return "(an integer too long to write)";
  }
  const std::string_view digits(bytes, static_cast<std::size_t>(size));
  if (digits.size() <= kShown) return std::string(digits);
  std::string out(digits.substr(0, kShown));
  out.append("... (").append(std::to_string(digits.size())).append(" characters)");
  return out;
}

// The code of an integer (or integer-index object) from 0 to 4294967295, or the refusal of a negative one or
// one past the largest code a lookup takes. None where obj is no integer (its __index__ raised TypeError, or
// it has none); raised where the index raised anything else, which passes on unchanged.
PyResult<EpsgInteger> read_epsg_integer(PyObject* obj) {
  if (!PyIndex_Check(obj)) return EpsgInteger();
  PyRef index = PyRef::steal(PyNumber_Index(obj));
  if (!index) {
    if (clear_failure_of({PyExc_TypeError})) return EpsgInteger();
    return common::Err{Raised{}};
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (v == -1 && PyErr_Occurred() != nullptr) return common::Err{Raised{}};
  if (overflow < 0 || (overflow == 0 && v < 0)) {
    return EpsgInteger(common::Err{
        crs_error_from("invalid EPSG code " + integer_text(index.get()) + ": an EPSG code is not negative")});
  }
  if (overflow > 0 || v > 0xFFFFFFFFll) {
    return EpsgInteger(common::Err{crs_error_from("invalid EPSG code " + integer_text(index.get()) +
                                                  ": out of range (an EPSG code is below 4294967296)")});
  }
  return EpsgInteger(static_cast<std::uint32_t>(v));
}

// The refusal of a str that has no UTF-8 form, naming its first lone surrogate and where it stands.
CrsResult not_utf8(PyObject* str) {
  const Py_ssize_t length = PyUnicode_GetLength(str);
  for (Py_ssize_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_ReadChar(str, i);
    if (c < 0xD800 || c > 0xDFFF) continue;
    char code[8];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
    return common::Err{crs_error_from("the CRS string is not valid UTF-8: a lone surrogate (U+" + std::string(code) +
                                      ") at position " + std::to_string(i))};
  }
  // Only a str the encoder refused comes here, which holds a surrogate: the search above failed only if
  // the str could not be read, whose error is not the caller's.
  PyErr_Clear();
  return common::Err{crs_error_from(std::string("the CRS string is not valid UTF-8"))};
}

}  // namespace

CrsResult crs_from_epsg_code(std::uint32_t code) {
  engine::OpResult<crs::Crs> crs = db::crs_from_epsg(code);
  if (!crs.ok()) return common::Err{crs_error_from(crs.error())};
  return std::move(crs).value();
}

namespace {

CrsResult usable_or_error(engine::OpResult<crs::Crs> usable) {
  if (!usable.ok()) return common::Err{crs_error_from(usable.error())};
  return std::move(usable).value();
}

}  // namespace

CrsResult usable_crs(common::Result<crs::Crs, engine::OpError> read) {
  if (!read.ok()) return common::Err{crs_error_from(read.error())};
  return usable_or_error(crs::usable_form(std::move(*read)));
}

CrsResult usable_crs(common::Result<crs::CrsAsRead, engine::OpError> read) {
  if (!read.ok()) return common::Err{crs_error_from(read.error())};
  return usable_or_error(crs::usable_form(std::move(*read)));
}

namespace {

// The usable form of a CRS read from the text, or the refusal of the text.
CrsResult usable_or_refused(common::Result<crs::CrsAsRead, crs::CrsTextError> crs, std::string_view text) {
  // Handed on as read, with no result around it to move the CRS through.
  if (crs.ok()) return usable_or_error(crs::usable_form(std::move(crs).value()));
  switch (crs.error().kind) {
    case crs::CrsTextError::Kind::Empty:
      return common::Err{crs_error_from(std::string("empty CRS string"))};
    case crs::CrsTextError::Kind::InvalidEpsgCode:
      return common::Err{crs_error_from("invalid EPSG code: " + quoted(text))};
    case crs::CrsTextError::Kind::EpsgCodePair:
      return common::Err{crs_error_from(epsg_code_pair_message(text, crs.error().codes))};
    case crs::CrsTextError::Kind::NotRead:
      break;
  }
  return common::Err{crs_error_from(crs.error().error)};
}

// Whether the CRS read is its own usable form, as nearly every one is (it holds no bound CRS): checked
// where it was read (check_usable_as_read), it is moved from there once rather than through results.
bool usable_as_read(const common::Result<crs::CrsAsRead, crs::CrsTextError>& read) {
  return read.ok() && !crs::holds_bound_crs(read->crs);
}

}  // namespace

CrsResult parse_crs_string(std::string_view text) {
  common::Result<crs::CrsAsRead, crs::CrsTextError> read = crs::read_crs_text_as_read(text, &db::crs_from_epsg);
  if (usable_as_read(read)) {
    const engine::OpStatus usable = crs::check_usable_as_read(*read);
    if (!usable.ok()) return common::Err{crs_error_from(usable.error())};
    return std::move(read->crs);
  }
  return usable_or_refused(std::move(read), text);
}

common::Result<std::shared_ptr<const crs::Crs>, PendingError> parse_shared_crs_string(std::string_view text) {
  common::Result<crs::CrsAsRead, crs::CrsTextError> read = crs::read_crs_text_as_read(text, &db::crs_from_epsg);
  if (usable_as_read(read)) {
    const engine::OpStatus usable = crs::check_usable_as_read(*read);
    if (!usable.ok()) return common::Err{crs_error_from(usable.error())};
    return std::make_shared<const crs::Crs>(std::move(read->crs));
  }
  CrsResult crs = usable_or_refused(std::move(read), text);
  if (!crs.ok()) return common::Err{std::move(crs).error()};
  return std::make_shared<const crs::Crs>(std::move(crs).value());
}

CrsResult crs_from_user_input(PyObject* obj) {
  if (std::optional<crs::Crs> copy = crs_object_value(obj)) return std::move(*copy);
  // A bool is an int to Python, but True is no EPSG code anyone means.
  if (PyBool_Check(obj)) return not_a_crs("bool");
  PyResult<EpsgInteger> code = read_epsg_integer(obj);
  if (!code.ok()) return common::Err{passed_on()};
  if (code->has_value()) {
    if (!(*code)->ok()) return common::Err{std::move(**code).error()};
    return crs_from_epsg_code(***code);
  }
  if (PyUnicode_Check(obj)) {
    const StrText str(obj);
    if (str.failed()) return common::Err{passed_on()};
    if (const std::optional<std::string_view> text = str.text()) return parse_crs_string(*text);
    return not_utf8(obj);
  }
  const PyResult<std::string> type = python_type_name(obj);
  if (!type.ok()) return common::Err{passed_on()};
  return not_a_crs(*type);
}

std::optional<std::uint32_t> stamped_epsg_code(const crs::Crs& crs) {
  const std::optional<crs::Identifier>& id = crs.identifier();
  if (!id || !common::equals_ignore_ascii_case(id->authority, "EPSG")) return std::nullopt;
  return crs::parse_epsg_code(id->code);
}

std::optional<std::string_view> known_name(const crs::Crs& crs) {
  const std::string& name = crs.name();
  if (name.empty() || name == "unknown") return std::nullopt;
  return std::string_view(name);
}

std::optional<std::uint32_t> counted_epsg_code(const crs::Crs& crs, StampCheck* kept) {
  const std::optional<std::uint32_t> code = stamped_epsg_code(crs);
  if (!code) return std::nullopt;
  std::optional<bool> holds = kept != nullptr ? kept->known() : std::nullopt;
  if (!holds) {
    const engine::OpResult<bool> found = db::stamp_holds(crs);
    if (!found.ok()) return code;  // not kept: a later call may find the database
    holds = *found;
    if (kept != nullptr) kept->keep(*holds);
  }
  if (!*holds) return std::nullopt;
  return code;
}

namespace {

// A copy of the CRS that identification can read: the WKT2 round trip, else the PROJ-string round trip.
std::optional<crs::Crs> working_copy(const crs::Crs& value) {
  if (engine::OpResult<std::string> wkt = crs::write_wkt(value, 0); wkt.ok()) {
    if (engine::OpResult<crs::Crs> back = crs::parse_wkt(*wkt); back.ok()) return std::move(back).value();
  }
  if (engine::OpResult<std::string> proj = crs::to_proj_string(value); proj.ok()) {
    if (engine::OpResult<crs::Crs> back = crs::parse_proj_string(*proj); back.ok()) return std::move(back).value();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> identified_epsg_code(const crs::Crs& value, int min_confidence) {
  std::optional<crs::Crs> copy = working_copy(value);
  if (!copy) return std::nullopt;
  const engine::OpResult<std::vector<crs::IdentifyCandidate>> candidates = db::identify_crs(*copy);
  if (!candidates.ok()) return std::nullopt;
  const crs::IdentifyCandidate* best = nullptr;
  for (const crs::IdentifyCandidate& c : *candidates) {
    if (c.authority != "EPSG" || c.confidence < min_confidence) continue;
    if (best == nullptr || c.confidence >= best->confidence) best = &c;  // the last of equal tops wins
  }
  if (best == nullptr) return std::nullopt;
  return crs::parse_epsg_code(best->code);
}

std::string crs_display_text(const crs::Crs& crs, StampCheck* kept) {
  if (std::optional<std::uint32_t> code = counted_epsg_code(crs, kept)) return "EPSG:" + std::to_string(*code);
  if (std::optional<std::string_view> name = known_name(crs)) return std::string(*name);
  engine::OpResult<std::string> proj = crs::to_proj_string(crs);
  if (proj.ok()) return std::move(proj).value();
  return "unknown";
}

}  // namespace meridra::python
