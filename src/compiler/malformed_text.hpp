// The errors of an operation text whose form is wrong, each saying what is wrong and how such a text is
// written: no "+proj=", a "+proj=" that names no method (or two), "+step" outside a pipeline, a pipeline
// without steps or with an empty one, steps whose units do not meet. The kinds are the compiler's
// (MissingParam for what is missing, InvalidOp for what stands in the wrong place). Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/core/op_error.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

// Where a list of parameters stands: the whole text of a single step, or step `number` (from 1) of a pipeline.
struct StepPlace {
  std::optional<std::size_t> number;
};

// Kind MissingParam or InvalidOp when the list does not name exactly one method by one "+proj=NAME": none,
// bare, empty or swallowing the next parameter ("+proj= +ellps=GRS80" reads as the method "+ellps=GRS80"),
// or given twice. None when it does.
std::optional<OpError> method_naming_error(const ParamList& list, StepPlace place);

// Kind InvalidOp: "+step" in a text that is no pipeline (the step would silently be an ordinary parameter).
OpError step_outside_pipeline();
// Kind InvalidOp: "+step" (or "+proj=NAME", "+o_proj=NAME") before "+proj=pipeline" or before the first step.
OpError before_first_step(const ParamEntry& entry);
// Kind InvalidOp: a second "+proj=pipeline".
OpError nested_pipeline();
// Kind MissingParam: "+proj=pipeline" with no "+step".
OpError pipeline_without_steps();
// Kind MissingParam: step `number` holds nothing.
OpError empty_step(std::size_t number);
// Kind MissingParam: the optimiser left no step to run.
OpError no_step_left();
// Kind InvalidOp: what `before` gives is not what `after` takes.
OpError units_do_not_meet(const Pj& before, IoUnits gives, const Pj& after, IoUnits takes);
// Kind NoInverseOp: the pipeline runs `step` inverse, and it has no inverse.
OpError step_without_inverse(const Pj& step);
// Kind NoInverseOp: a single step written with "+inv" (or "+inverted") has no inverse.
OpError inverted_step_without_inverse(const Pj& step);

}  // namespace meridra::engine
