/*
 * Builds the errors that refuse malformed operation text, each message quoting the parameter or
 * step at fault and often showing the correct form. Only method_naming_error inspects its input
 * and may find nothing wrong; the other public functions return an error unconditionally, so the
 * caller decides when one applies. The kind follows the fault: MissingParam when something needed
 * is absent, InvalidOp when what is written is misplaced or conflicts, NoInverseOp when a step
 * cannot run inverse. Nothing is shared between calls except the constant pipeline form.
 */
#include "compiler/malformed_text.hpp"

#include <string>

#include "common/quoted.hpp"

namespace meridra::engine {

namespace {

constexpr std::string_view kPipelineForm = "a pipeline is written \"+proj=pipeline +step +proj=NAME ... +step ...\"";

// A bare key and an empty value stay distinct: "+proj" without a value prints as it is, while an
// empty value prints "+proj=".
std::string written(const ParamEntry& e) {
  return common::quoted("+" + e.key + (e.value.has_value() ? "=" + *e.value : std::string()));
}

// Empty without a number, so callers can prepend it unconditionally; number 2 gives "step 2 of the
// pipeline: ".
std::string place_text(StepPlace place) {
  return place.number.has_value() ? "step " + std::to_string(*place.number) + " of the pipeline: " : std::string();
}

// A step as a message names it: by its method, or, for a projection expanded around its datum shift, grid
// or axis order (whose own name stays inside), by what it is.
std::string step_name(const Pj& step) {
  if (step.op_name.empty()) return "a step with a datum shift, grid or axis order";
  return "the step " + common::quoted("+proj=" + step.op_name);
}

std::string units_text(IoUnits units) {
  // The wording follows the unit comparable_units returns, not the raw one, and a result without
  // its own case reads as "any values".
  switch (comparable_units(units)) {
    case IoUnits::Radians: return "longitude and latitude";
    case IoUnits::Projected: return "projected coordinates";
    case IoUnits::Cartesian: return "geocentric cartesian coordinates";
    case IoUnits::Degrees: return "degrees";
    default: return "any values";
  }
}

}  // namespace

// Returns nullopt only when exactly one "proj" entry exists and its value is neither empty nor
// starts with "+". Whether that name is a known method is not checked here.
std::optional<OpError> method_naming_error(const ParamList& list, StepPlace place) {
  const ParamEntry* first = nullptr;
  const ParamEntry* second = nullptr;
  for (const ParamEntry& e : list.entries()) {
    if (e.key != "proj") continue;
    if (first == nullptr) {
      first = &e;
    } else if (second == nullptr) {
      // Two entries are enough to show the conflict, so a third or later one is passed over.
      second = &e;
    }
  }
  const std::string where = place_text(place);
  if (first == nullptr) {
    std::string message = where + "no \"+proj=\" names the operation: it is written \"+proj=NAME\" (as in "
                                  "\"+proj=utm +zone=32\")";
    // Inside a numbered step this hint would suggest nesting a pipeline, so it is given only for
    // text without a step number.
    if (!place.number.has_value()) message += ", and " + std::string(kPipelineForm);
    return OpError(OpErrorKind::MissingParam, std::move(message));
  }
  // Must precede the dereference below, since a bare "+proj" holds no value.
  if (!first->value.has_value()) {
    return OpError(OpErrorKind::MissingParam, where + "\"+proj\" names no method: it is written \"+proj=NAME\"");
  }
  const std::string& value = *first->value;
  // The empty test comes first because front() needs at least one character.
  if (value.empty() || value.front() == '+') {
    std::string message = where + "\"+proj=\" names no method";
    // "+proj= +ellps=GRS80": the blank after "=" joins the next parameter to it.
    if (!value.empty()) message += " (" + common::quoted(value) + " is the next parameter)";
    return OpError(OpErrorKind::MissingParam, std::move(message));
  }
  // Reached only once the first value is usable; the second may still be bare, as in "+proj=utm
  // +proj", which written() can print.
  if (second != nullptr) {
    return OpError(OpErrorKind::InvalidOp, where + written(*first) + " and " + written(*second) +
                                               " both name the method, and a step has one; " +
                                               std::string(kPipelineForm));
  }
  return std::nullopt;
}

OpError step_outside_pipeline() {
  return OpError(OpErrorKind::InvalidOp, "\"+step\" opens a pipeline step, but the text has no \"+proj=pipeline\": " +
                                             std::string(kPipelineForm));
}

OpError before_first_step(const ParamEntry& entry) {
  // The general message below would say that "+step" stands before the first "+step", so this key
  // gets its own.
  if (entry.key == "step") {
    return OpError(OpErrorKind::InvalidOp,
                   "\"+step\" stands before \"+proj=pipeline\": " + std::string(kPipelineForm));
  }
  return OpError(OpErrorKind::InvalidOp, written(entry) +
                                             " stands before the first \"+step\": it belongs to a step, and "
                                             "each step begins with \"+step\"");
}

// The order matters in the advice: undoing A then B means running B inverted first, then A
// inverted.
OpError nested_pipeline() {
  return OpError(OpErrorKind::InvalidOp,
                 "a pipeline does not nest in a pipeline: \"+proj=pipeline\" stands once, at the head; write the "
                 "inner pipeline's steps in its place (its \"+inv\" as each step inverted, in reverse order)");
}

OpError pipeline_without_steps() {
  return OpError(OpErrorKind::MissingParam, "the pipeline has no steps: " + std::string(kPipelineForm));
}

OpError empty_step(std::size_t number) {
  return OpError(OpErrorKind::MissingParam, "step " + std::to_string(number) +
                                                " of the pipeline is empty: each \"+step\" is followed by its "
                                                "\"+proj=NAME\" and parameters");
}

// Unlike pipeline_without_steps, this is for a pipeline whose steps were written but all dropped.
OpError no_step_left() {
  return OpError(OpErrorKind::MissingParam,
                 "no step of the pipeline is left to run: every step is marked \"+omit_fwd +omit_inv\" or undone "
                 "by the axis swap next to it");
}

// The units come as arguments because an inverted step swaps its ends: the caller passes what each
// step gives or takes in the direction it runs.
OpError units_do_not_meet(const Pj& before, IoUnits gives, const Pj& after, IoUnits takes) {
  return OpError(OpErrorKind::InvalidOp, step_name(before) + " gives " + units_text(gives) + ", and " +
                                             step_name(after) + " after it takes " + units_text(takes) +
                                             ": is one of them meant to run inverse (\"+inv\")?");
}

OpError step_without_inverse(const Pj& step) {
  return OpError(OpErrorKind::NoInverseOp,
                 step_name(step) + " has no inverse, and the pipeline runs it inverse (\"+inv\")");
}

OpError inverted_step_without_inverse(const Pj& step) {
  return OpError(OpErrorKind::NoInverseOp, step_name(step) + " has no inverse, and \"+inv\" runs it inverse");
}

}  // namespace meridra::engine
