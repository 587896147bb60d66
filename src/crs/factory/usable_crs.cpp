#include "crs/factory/usable_crs.hpp"

#include <string>
#include <utility>

#include "common/unicode.hpp"
#include "compiler/step_setup.hpp"
#include "crs/bound_crs.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/set_up_steps.hpp"
#include "crs/factory/step_text.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::crs {

using namespace std::string_view_literals;
namespace {

using engine::OpError;

// The CRS's step compiled, or taken as compiling where the same text compiled before in the process
// (crs/factory/set_up_steps.hpp); the CRS's own texts are checked either way.
engine::OpStatus check_step(const Crs& crs) {
  const std::string step = projected_forward_step_text(crs);
  if (step_set_up_before(step)) return check_crs_texts(crs);
  MERIDRA_CHECK(check_operation_text(crs, step));
  keep_set_up_step(step);
  return common::Unit{};
}

engine::OpStatus check_projected(const Crs& crs, const ProjectionSetUp* set_up) {
  const Conversion& conversion = crs.as_projected()->conversion;
  if (!engine::is_operation_keyword(conversion.method)) {
    const std::string& name = conversion.name.empty() ? conversion.method : conversion.name;
    return common::Err{OpError::invalid_crs("unknown projection method \"" + name + "\"")};
  }
  const engine::OpStatus op = set_up != nullptr && set_up_answers_check(crs, *set_up)
                                  ? check_crs_texts(crs)
                                  : check_step(crs);
  if (!op.ok()) {
    // A fixed text alone ("one of the operation parameters has an illegal value") does not say which part of
    // the CRS it is about.
    std::string text = op.error().fmt();
    if (op.error().message().empty()) {
      text = "the projection \"" + conversion.method + "\" cannot be set up from its parameters: " + text;
    }
    return common::Err{OpError::invalid_crs(std::move(text))};
  }
  return common::Unit{};
}

// `set_up`, when given, is of the CRS itself (not of a compound CRS's components).
engine::OpStatus check_usable(const Crs& crs, const ProjectionSetUp* set_up) {
  const Crs& c = crs.unbound();
  if (c.kind() == CrsKind::Projected) return check_projected(c, set_up);
  if (const CompoundCrs* compound = c.as_compound()) {
    // Nesting is bounded by the readers, so the walk is too.
    for (const Crs& component : compound->components) MERIDRA_CHECK(check_usable(component, nullptr));
  }
  return common::Unit{};
}

// Keys of a step that the compiler reads besides the projection: the direction, and what it wraps the
// projection in (an axis order, grids and shifts). Keys the step's text never holds (datum, towgs84,
// nadgrids) are listed too, so that the answer does not hang on that.
bool compiler_reads_apart(const engine::ParamEntry& e) {
  if (e.key == "axis"sv) {
    const std::string_view order = common::trim_unicode_whitespace(e.value ? std::string_view(*e.value) : "");
    return !order.empty() && order != "enu"sv;
  }
  for (std::string_view key : {"inv"sv, "inverted"sv, "geoidgrids"sv, "nadgrids"sv, "towgs84"sv, "datum"sv}) {
    if (e.key == key) return true;
  }
  return false;
}

}  // namespace

bool set_up_answers_check(const Crs& crs, const ProjectionSetUp& set_up) {
  const ProjectedCrs* projected = crs.as_projected();
  if (projected == nullptr) return false;
  const GeodeticDatum& datum = projected->base.datum;
  // The step's text names the figure by its keyword ("+ellps="), which the compiler builds from the same
  // semi-major axis and eccentricity as the table's figure the set-up ran on.
  if (datum.ellipsoid_keyword != set_up.figure) return false;
  // A prime meridian only sets where longitudes count from; the compiler reads it by the name it is written
  // with. An angle written out is a text of its own to read, which the set-up never read.
  const std::string meridian = prime_meridian_step_text(datum);
  const std::string& name = datum.prime_meridian.name;
  if (!meridian.empty() && (meridian != "+pm=" + name || engine::prime_meridian_by_name(name) == nullptr)) {
    return false;
  }
  for (const engine::ParamEntry& e : set_up.step.entries()) {
    if (compiler_reads_apart(e)) return false;
  }
  // The entries the reader kept of those it set up from (crs/proj_string_reader.hpp): what it left out the
  // set-up never depended on.
  return is_conversion_step_within(projected->conversion, set_up.step, *set_up.depends_on);
}

engine::OpStatus check_usable_crs(const Crs& crs) { return check_usable(crs, nullptr); }

engine::OpResult<Crs> usable_form(Crs crs) {
  // Nearly every CRS read holds no bound CRS, and is handed on as it is rather than copied by the fold.
  if (holds_bound_crs(crs)) {
    MERIDRA_TRY(crs, fold_bound_crs(crs));
  }
  MERIDRA_CHECK(check_usable_crs(crs));
  return crs;
}

engine::OpResult<Crs> usable_form(CrsAsRead&& read) {
  // A fold makes another CRS than the one the reader set up: it is checked in full.
  if (holds_bound_crs(read.crs)) return usable_form(std::move(read.crs));
  MERIDRA_CHECK(check_usable_as_read(read));
  return std::move(read.crs);
}

engine::OpStatus check_usable_as_read(const CrsAsRead& read) {
  return check_usable(read.crs, read.projection.has_value() ? &*read.projection : nullptr);
}

engine::OpResult<Crs> usable_form(const CrsAsRead& read) {
  CrsAsRead copy = read;
  return usable_form(std::move(copy));
}

}  // namespace meridra::crs
