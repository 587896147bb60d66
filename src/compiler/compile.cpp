#include "compiler/compile.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "compiler/init_ellipsoid.hpp"
#include "compiler/malformed_text.hpp"
#include "compiler/pipeline.hpp"
#include "compiler/pipeline_opt.hpp"
#include "compiler/tokenizer.hpp"
#include "transformations/conversions/push_pop.hpp"

namespace meridra::engine {

namespace {

bool is_bare(const ParamEntry& e, std::string_view key) { return e.key == key && !e.value; }

bool any_bare(const ParamList& params, std::string_view key) {
  for (const ParamEntry& e : params.entries()) {
    if (is_bare(e, key)) return true;
  }
  return false;
}

// Keys that stay with the pipeline instead of reaching every step.
bool global_param_filter(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"R",     "a",   "e",        "f",        "b",
                                               "rf",    "es",  "ellps",    "datum",    "inv",
                                               "inverted", "omit_fwd", "omit_inv", "step", "proj"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

IoUnits input_side(const Pj& s) { return s.inverted ? s.right : s.left; }
IoUnits output_side(const Pj& s) { return s.inverted ? s.left : s.right; }

void propagate_io_units(std::vector<Pj>& steps) {
  if (steps.size() < 2) return;
  auto open = [](const Pj& s) { return s.left == IoUnits::Whatever && s.right == IoUnits::Whatever; };
  for (std::size_t i = steps.size() - 1; i-- > 0;) {
    IoUnits next = input_side(steps[i + 1]);
    if (open(steps[i]) && next != IoUnits::Whatever) steps[i].left = steps[i].right = comparable_units(next);
  }
  for (std::size_t i = 1; i < steps.size(); ++i) {
    IoUnits prev = output_side(steps[i - 1]);
    if (open(steps[i]) && prev != IoUnits::Whatever) steps[i].left = steps[i].right = comparable_units(prev);
  }
}

// The first place along the steps `run` (indices into `steps`, in order) where one step gives other units
// than the next takes, a step that takes and gives whatever it is given passing on its neighbours' units.
std::optional<OpError> units_along(const std::vector<Pj>& steps, const std::vector<std::size_t>& run) {
  struct Sides {
    IoUnits in, out;
  };
  std::vector<Sides> sides;
  for (std::size_t i : run) sides.push_back({input_side(steps[i]), output_side(steps[i])});
  const auto open = [](const Sides& s) { return s.in == IoUnits::Whatever && s.out == IoUnits::Whatever; };
  for (std::size_t k = sides.size(); k-- > 1;) {
    if (open(sides[k - 1]) && sides[k].in != IoUnits::Whatever) sides[k - 1].in = sides[k - 1].out = sides[k].in;
  }
  for (std::size_t k = 1; k < sides.size(); ++k) {
    if (open(sides[k]) && sides[k - 1].out != IoUnits::Whatever) sides[k].in = sides[k].out = sides[k - 1].out;
  }
  for (std::size_t k = 0; k + 1 < sides.size(); ++k) {
    const IoUnits out = comparable_units(sides[k].out), in = comparable_units(sides[k + 1].in);
    if (out != IoUnits::Whatever && in != IoUnits::Whatever && out != in) {
      return units_do_not_meet(steps[run[k]], out, steps[run[k + 1]], in);
    }
  }
  return std::nullopt;
}

// Whether the steps meet in units as one run takes them (`forward`, else the inverse run: the steps in
// reverse order, each inverted), leaving out the steps that run the other way only. A "pop" of the
// horizontal values gives them back in the units they had at their "push".
bool run_meets(const std::vector<Pj>& steps, bool forward) {
  IoUnits current = IoUnits::Whatever;
  std::vector<IoUnits> pushed;
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Pj& s = steps[forward ? n : steps.size() - 1 - n];
    if (forward ? s.omit_fwd : s.omit_inv) continue;
    const bool runs_inverse = s.inverted != !forward;
    const IoUnits in = comparable_units(runs_inverse ? s.right : s.left);
    const IoUnits out = comparable_units(runs_inverse ? s.left : s.right);
    if (in != IoUnits::Whatever && current != IoUnits::Whatever && in != current) return false;
    const auto* push = dynamic_cast<const transformations::PushOp*>(s.operation.get());
    const auto* pop = dynamic_cast<const transformations::PopOp*>(s.operation.get());
    const engine::ComponentFlags* which = push != nullptr ? &push->which : pop != nullptr ? &pop->which : nullptr;
    const bool horizontal = which != nullptr && (*which)[0] && (*which)[1];
    if (horizontal && (push != nullptr) != runs_inverse) {
      pushed.push_back(current);
    } else if (horizontal && !pushed.empty()) {
      current = pushed.back();
      pushed.pop_back();
    } else if (out != IoUnits::Whatever) {
      current = out;
    }
  }
  return true;
}

// "+inv" and "+inverted" (bare) are one flag, on a single step, on a pipeline step and on a pipeline.
bool inverts(const ParamList& params) { return any_bare(params, "inv") || any_bare(params, "inverted"); }

}  // namespace

OpResult<Pj> build_single_step(const ParamList& tokens, const FileProvider& files) {
  // Outside a pipeline "+step" would be an ordinary parameter: the steps of a chain written without its
  // "+proj=pipeline" head would run as one step, inverted wherever one of them says "+inv".
  if (any_bare(tokens, "step")) return common::Err{step_outside_pipeline()};
  if (std::optional<OpError> error = method_naming_error(tokens, StepPlace{})) return common::Err{std::move(*error)};
  const ParamEntry* proj = tokens.find("proj");
  MERIDRA_TRY(Ellipsoid ellipsoid, init_ellipsoid(tokens));
  MERIDRA_TRY(Pj step, create_step(*proj->value, tokens, ellipsoid, files));
  step.inverted = inverts(tokens);
  // Applied forward, an inverted step runs its operation's inverse: a forward-only projection is refused
  // here, as in a pipeline, rather than giving infinities for every point.
  if (step.inverted && !step.operation->has_inverse()) return common::Err{inverted_step_without_inverse(step)};
  return step;
}

OpResult<Pj> build_pipeline(const ParamList& tokens, const FileProvider& files) {
  ParamList globals;
  std::vector<ParamList> step_lists;
  bool pipeline_seen = false;
  for (const ParamEntry& e : tokens.entries()) {
    bool in_steps = !step_lists.empty();
    if (is_bare(e, "step")) {
      if (!pipeline_seen) return common::Err{before_first_step(e)};
      step_lists.emplace_back();
    } else if (e.key == "proj" && e.value && *e.value == "pipeline") {
      if (pipeline_seen) return common::Err{nested_pipeline()};
      pipeline_seen = true;
    } else if (e.key == "proj") {
      if (!in_steps) return common::Err{before_first_step(e)};
      step_lists.back().add(e);
    } else if (e.key == "o_proj" && !in_steps) {
      return common::Err{before_first_step(e)};
    } else if (in_steps) {
      step_lists.back().add(e);
    } else {
      globals.add(e);
    }
  }
  // Unreachable from the texts the entry hands over (they all hold "+proj=pipeline").
  if (!pipeline_seen) return common::Err{OpError(OpErrorKind::InvalidOp)};

  Ellipsoid pipeline_ellipsoid;
  if (has_ellipsoid_params(globals)) {
    MERIDRA_TRY(pipeline_ellipsoid, init_ellipsoid(globals));
  } else {
    MERIDRA_TRY(pipeline_ellipsoid, Ellipsoid::from_a_rf(6378137.0, 298.257222101));
  }
  ParamList filtered;
  for (const ParamEntry& e : globals.entries()) {
    if (!global_param_filter(e.key)) filtered.add(e);
  }

  std::vector<Pj> steps;
  for (std::size_t i = 0; i < step_lists.size(); ++i) {
    const ParamList& list = step_lists[i];
    if (list.empty()) return common::Err{empty_step(i + 1)};
    if (std::optional<OpError> error = method_naming_error(list, StepPlace{i + 1})) {
      return common::Err{std::move(*error)};
    }
    const ParamEntry* proj = list.find("proj");
    bool inverted = inverts(list);
    bool omit_fwd = any_bare(list, "omit_fwd");
    bool omit_inv = any_bare(list, "omit_inv");
    Ellipsoid step_ellipsoid = pipeline_ellipsoid;
    if (has_ellipsoid_params(list)) {
      MERIDRA_TRY(step_ellipsoid, init_ellipsoid(list));
    }
    ParamList merged = list;
    for (const ParamEntry& e : filtered.entries()) merged.add(e);
    MERIDRA_TRY(Pj step, create_step(*proj->value, merged, step_ellipsoid, files));
    step.inverted = inverted;
    step.omit_fwd = omit_fwd;
    step.omit_inv = omit_inv;
    steps.push_back(std::move(step));
  }
  if (steps.empty()) return common::Err{pipeline_without_steps()};
  steps = optimize_pipeline(std::move(steps));
  if (steps.empty()) return common::Err{no_step_left()};
  // The units meet along the steps as written, or else along each run's own steps: where steps run one way
  // only ("+omit_fwd", "+omit_inv"), each run has to meet only the steps it does not leave out, in the order
  // it runs them, with the horizontal values a "pop" gives back in the units of their "push".
  std::vector<std::size_t> all(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) all[i] = i;
  if (std::optional<OpError> error = units_along(steps, all)) {
    if (!run_meets(steps, true) || !run_meets(steps, false)) return common::Err{std::move(*error)};
  }
  propagate_io_units(steps);

  const bool pipeline_inverted = inverts(globals);
  for (const Pj& s : steps) {
    bool skipped = pipeline_inverted ? s.omit_inv : s.omit_fwd;
    if (skipped || s.inverted == pipeline_inverted) continue;
    if (!s.operation->has_inverse()) return common::Err{step_without_inverse(s)};
  }

  Pj result;
  const Pj& first = steps.front();
  const Pj& last = steps.back();
  result.left = comparable_units(pipeline_inverted ? output_side(last) : input_side(first));
  result.right = comparable_units(pipeline_inverted ? input_side(first) : output_side(last));
  result.ellipsoid = pipeline_ellipsoid;
  result.inverted = pipeline_inverted;
  result.bypass_prepare_finalize = true;
  result.operation = std::make_unique<Pipeline>(std::move(steps));
  return result;
}

OpResult<CompiledProgram> program_from_proj_string(std::string_view text) {
  FileMap files;
  ParamList tokens = tokenize_proj_string(text);
  for (const ParamEntry& e : tokens.entries()) {
    if (e.key == "proj" && e.value && *e.value == "pipeline") {
      MERIDRA_TRY(Pj pipeline, build_pipeline(tokens, files));
      const IoUnits input = pipeline.left, output = pipeline.right;
      return CompiledProgram{std::move(pipeline), input, output};
    }
  }
  MERIDRA_TRY(Pj step, build_single_step(tokens, files));
  const IoUnits input = comparable_units(input_side(step)), output = comparable_units(output_side(step));
  return CompiledProgram{std::move(step), input, output};
}

OpResult<Pj> operation_from_proj_string(std::string_view text) {
  MERIDRA_TRY(CompiledProgram program, program_from_proj_string(text));
  return std::move(program.operation);
}

}  // namespace meridra::engine
