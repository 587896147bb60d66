/*
 * Compiles the text of an operation into a Pj. Tokens that hold proj=pipeline are split into
 * global parameters and one list per step; other text makes a single step. Both roads build their
 * steps in create_step, which may rewrite a projection with a datum shift, grids or an axis order
 * as the text of an inner pipeline and send it back through build_pipeline. That recursion ends
 * because the rewritten projection no longer carries the keys that caused it. Failures come back
 * as OpResult errors.
 */
#include "engine/compile.hpp"

#include <cmath>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/builtin_tables.hpp"
#include "engine/contexts.hpp"
#include "engine/init_ellipsoid.hpp"
#include "engine/pipeline.hpp"
#include "engine/pipeline_opt.hpp"
#include "engine/step_setup.hpp"
#include "engine/tokenizer.hpp"
#include "projections/registry.hpp"

namespace meridra::engine {

namespace {

OpError kind(OpErrorKind k) { return OpError(k); }

// A flag counts only when it has no value: an entry that carries one does not match, whatever the
// value is.
bool is_bare(const ParamEntry& e, std::string_view key) { return e.key == key && !e.value; }

bool any_bare(const ParamList& params, std::string_view key) {
  for (const ParamEntry& e : params.entries()) {
    if (is_bare(e, key)) return true;
  }
  return false;
}

bool in_list(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (k == key) return true;
  }
  return false;
}

// Keys that stay with the pipeline instead of reaching every step.
bool global_param_filter(std::string_view key) {
  return in_list(key, {"R", "a", "e", "f", "b", "rf", "es", "ellps", "datum", "inv", "inverted", "omit_fwd",
                       "omit_inv", "step", "proj"});
}

// Keys the inner pipeline of an expanded step must not see again.
bool own_param_filter(std::string_view key) {
  return in_list(key, {"R", "a", "e", "f", "b", "rf", "es", "inv", "axis", "ellps", "datum", "towgs84",
                       "nadgrids", "inverted", "geoidgrids"});
}

// An inverted step runs from right to left, so its input is its right side.
IoUnits input_side(const Pj& s) { return s.inverted ? s.right : s.left; }
IoUnits output_side(const Pj& s) { return s.inverted ? s.left : s.right; }

// Gives steps with no units of their own those of a neighbour. The backward pass runs first, so
// the following step wins over the preceding one, and each pass moves in the direction that lets a
// whole run of open steps fill in turn. The size check also keeps size() - 1 from wrapping on an
// empty list.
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

// A missing key, a bare key and an empty value all count as not given.
std::optional<std::string> nonempty_value(const ParamList& params, std::string_view key) {
  const ParamEntry* e = params.find(key);
  if (e == nullptr || !e->value || e->value->empty()) return std::nullopt;
  return *e->value;
}

std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> pieces;
  while (true) {
    std::size_t comma = text.find(',');
    pieces.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return pieces;
}

// 3 or 7 values: short lists are padded with zeros, long ones cut to seven.
std::vector<std::string> normalise_towgs84(std::string_view text) {
  std::vector<std::string> pieces = split_commas(text);
  if (pieces.size() < 3) pieces.resize(3, "0");
  // Four to six values become seven: 1,2,3,4 turns into 1,2,3,4,0,0,0. Exactly three stay three, a
  // shift by translations alone.
  if (pieces.size() >= 4 && pieces.size() < 7) pieces.resize(7, "0");
  if (pieces.size() > 7) pieces.resize(7);
  return pieces;
}

// Compares spellings, not numbers: an empty piece counts as zero, while 0.00 does not and keeps
// its Helmert step.
bool all_zero(const std::vector<std::string>& pieces) {
  for (const std::string& p : pieces) {
    std::string_view t = common::trim_unicode_whitespace(p);
    if (!(t.empty() || t == "0" || t == "-0" || t == "0.0" || t == "-0.0")) return false;
  }
  return true;
}

std::string join(const std::vector<std::string>& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ',';
    out += pieces[i];
  }
  return out;
}

std::string ellipsoid_text(const Ellipsoid& el) {
  return "+a=" + common::format_shortest(el.a) + " +es=" + common::format_shortest(el.es);
}

}  // namespace

// Writes a step back as text with its resolved ellipsoid in place of the keys that named one. The
// datum must go too, since it could bring its towgs84 back; inv goes because the caller sets the
// direction on the finished Pj.
std::string render_step_params(const ParamList& params, const Ellipsoid& ellipsoid) {
  std::string out;
  for (const ParamEntry& e : params.entries()) {
    if (own_param_filter(e.key)) continue;
    if (!out.empty()) out += ' ';
    out += '+';
    out += e.key;
    if (e.value) {
      out += '=';
      out += *e.value;
    }
  }
  if (!out.empty()) out += ' ';
  return out + ellipsoid_text(ellipsoid);
}

OpResult<Pj> create_step(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid,
                         const FileProvider& files) {
  // An explicit towgs84 wins; the datum's own is read only without one, and only if its definition
  // starts with that key.
  std::optional<std::string> towgs84 = nonempty_value(params, "towgs84");
  if (!towgs84) {
    if (std::optional<std::string> datum = nonempty_value(params, "datum")) {
      if (const DatumDef* def = datum_by_name(*datum)) {
        constexpr std::string_view kPrefix = "towgs84=";
        if (def->definition.substr(0, kPrefix.size()) == kPrefix) {
          towgs84 = std::string(def->definition.substr(kPrefix.size()));
        }
      }
    }
  }
  std::optional<std::string> nadgrids = nonempty_value(params, "nadgrids");
  std::optional<std::string> geoidgrids = nonempty_value(params, "geoidgrids");
  std::optional<std::string> axis;
  // For axisswap the axis is its own parameter, so it must not cause a wrapping; enu is the order
  // that needs no swap.
  if (keyword != "axisswap") {
    if (const ParamEntry* e = params.find("axis")) {
      std::string_view t = common::trim_unicode_whitespace(e->value ? std::string_view(*e->value) : "");
      if (!t.empty() && t != "enu") axis = std::string(t);
    }
  }
  if (!towgs84 && !nadgrids && !geoidgrids && !axis) return init_common_params(keyword, params, ellipsoid, files);

  // Datum shifts, grids and axis order wrap only projections; other operations take these keys themselves.
  std::optional<double> lat0 = params.get_angle("lat_0");
  std::optional<double> k0 = params.get_f64("k_0");
  if (!k0) k0 = params.get_f64("k");
  ProjectionContext ctx{ellipsoid, params, lat0.value_or(0.0), k0.value_or(1.0)};
  // Built only to learn whether the keyword names a projection. The helmert step written below
  // carries towgs84 itself and has to leave here, or it would be expanded again. Errors other than
  // InvalidOp do not stop the expansion.
  OpResult<OperationSetup> probe = projections::projection_by_name(keyword, ctx);
  if (!probe.ok() && probe.error().kind() == OpErrorKind::InvalidOp) {
    return init_common_params(keyword, params, ellipsoid, files);
  }

  std::vector<std::string> pieces;
  // Grids take precedence: with nadgrids given, towgs84 is ignored.
  if (nadgrids) {
    pieces.push_back("+proj=hgridshift +grids=" + *nadgrids + " +inv");
  } else if (towgs84) {
    std::vector<std::string> shift = normalise_towgs84(*towgs84);
    if (!all_zero(shift)) {
      pieces.push_back("+proj=cart +ellps=WGS84");
      // The values lead from the local datum to WGS 84, while the input here is on WGS 84, hence
      // the inverse: towgs84=100,0,0 takes 100 m off the geocentric X. The cart steps on either
      // side go to geocentric coordinates and back, the second on the projection's own ellipsoid.
      pieces.push_back("+proj=helmert +towgs84=" + join(shift) + " +convention=position_vector +exact +inv");
      pieces.push_back("+proj=cart +inv " + ellipsoid_text(ellipsoid));
    } else if (!(std::fabs(ellipsoid.a - 6378137.0) < 1e-8) ||
               !(std::fabs(ellipsoid.es - 0.0066943799901413) < 1e-15)) {
      // With a zero shift latitude and height still change if the ellipsoids differ. The tolerance
      // on es is tight enough to tell GRS 80 from WGS 84, which share the same a.
      pieces.push_back("+proj=cart +ellps=WGS84");
      pieces.push_back("+proj=cart +inv " + ellipsoid_text(ellipsoid));
    }
  }
  if (geoidgrids) pieces.push_back("+proj=vgridshift +grids=" + *geoidgrids);
  // Reached with no pieces when a zero shift meets the WGS 84 ellipsoid: nothing is left to wrap.
  if (pieces.empty() && !axis) return init_common_params(keyword, params, ellipsoid, files);

  std::string inner = "+proj=pipeline";
  for (const std::string& p : pieces) inner += " +step " + p;
  // The projection follows the shifts, which work on geographic coordinates; the axis swap comes
  // last because it reorders the projected result.
  inner += " +step " + render_step_params(params, ellipsoid);
  if (axis) inner += " +step +proj=axisswap +axis=" + *axis;
  return build_pipeline(tokenize_proj_string(inner), files);
}

OpResult<Pj> build_single_step(const ParamList& tokens, const FileProvider& files) {
  const ParamEntry* proj = tokens.find("proj");
  if (proj == nullptr || !proj->value) return common::Err{kind(OpErrorKind::MissingParam)};
  MERIDRA_TRY(Ellipsoid ellipsoid, init_ellipsoid(tokens));
  MERIDRA_TRY(Pj step, create_step(*proj->value, tokens, ellipsoid, files));
  // Set on the finished Pj, so that for an expanded step the whole chain is reversed, not just the
  // projection.
  if (any_bare(tokens, "inv") || any_bare(tokens, "inverted")) step.inverted = true;
  return step;
}

OpResult<Pj> build_pipeline(const ParamList& tokens, const FileProvider& files) {
  ParamList globals;
  std::vector<ParamList> step_lists;
  bool pipeline_seen = false;
  // Entries before the first step are global, later ones belong to the latest step. A step before
  // proj=pipeline, a second proj=pipeline, and a proj or o_proj outside a step are refused.
  for (const ParamEntry& e : tokens.entries()) {
    bool in_steps = !step_lists.empty();
    if (is_bare(e, "step")) {
      if (!pipeline_seen) return common::Err{kind(OpErrorKind::InvalidOp)};
      step_lists.emplace_back();
    } else if (e.key == "proj" && e.value && *e.value == "pipeline") {
      if (pipeline_seen) return common::Err{kind(OpErrorKind::InvalidOp)};
      pipeline_seen = true;
    } else if (e.key == "proj") {
      if (!in_steps) return common::Err{kind(OpErrorKind::InvalidOp)};
      step_lists.back().add(e);
    } else if (e.key == "o_proj" && !in_steps) {
      return common::Err{kind(OpErrorKind::InvalidOp)};
    } else if (in_steps) {
      step_lists.back().add(e);
    } else {
      globals.add(e);
    }
  }
  if (!pipeline_seen) return common::Err{kind(OpErrorKind::InvalidOp)};

  Ellipsoid pipeline_ellipsoid;
  if (has_ellipsoid_params(globals)) {
    MERIDRA_TRY(pipeline_ellipsoid, init_ellipsoid(globals));
  } else {
    MERIDRA_TRY(pipeline_ellipsoid, Ellipsoid::from_a_rf(6378137.0, 298.257222101));
  }
  // The global ellipsoid reaches the steps as a resolved value, not as parameters, so a step that
  // names its own replaces it whole.
  ParamList filtered;
  for (const ParamEntry& e : globals.entries()) {
    if (!global_param_filter(e.key)) filtered.add(e);
  }

  std::vector<Pj> steps;
  for (const ParamList& list : step_lists) {
    if (list.empty()) return common::Err{kind(OpErrorKind::MissingParam)};
    const ParamEntry* proj = list.find("proj");
    if (proj == nullptr || !proj->value || proj->value->empty()) return common::Err{kind(OpErrorKind::MissingParam)};
    bool inverted = any_bare(list, "inv");
    bool omit_fwd = any_bare(list, "omit_fwd");
    bool omit_inv = any_bare(list, "omit_inv");
    Ellipsoid step_ellipsoid = pipeline_ellipsoid;
    if (has_ellipsoid_params(list)) {
      MERIDRA_TRY(step_ellipsoid, init_ellipsoid(list));
    }
    ParamList merged = list;
    for (const ParamEntry& e : filtered.entries()) merged.add(e);
    MERIDRA_TRY(Pj step, create_step(*proj->value, merged, step_ellipsoid, files));
    // The flags come from the step's own list, not the merged one, and overwrite what create_step
    // left.
    step.inverted = inverted;
    step.omit_fwd = omit_fwd;
    step.omit_inv = omit_inv;
    steps.push_back(std::move(step));
  }
  if (steps.empty()) return common::Err{kind(OpErrorKind::MissingParam)};
  steps = optimize_pipeline(std::move(steps));
  // Checked again because the optimizer may have removed every step.
  if (steps.empty()) return common::Err{kind(OpErrorKind::MissingParam)};
  // Has to follow the optimizer, which can change neighbours, and precede the unit check below.
  propagate_io_units(steps);

  bool pipeline_inverted = any_bare(globals, "inv");
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    IoUnits out = comparable_units(output_side(steps[i]));
    IoUnits in = comparable_units(input_side(steps[i + 1]));
    if (out != IoUnits::Whatever && in != IoUnits::Whatever && out != in) {
      return common::Err{kind(OpErrorKind::InvalidOp)};
    }
  }
  // A step needs an inverse when its direction differs from the pipeline's: an inverted step in a
  // plain pipeline, or a plain step in an inverted one. Steps omitted in that direction are
  // exempt.
  for (const Pj& s : steps) {
    bool skipped = pipeline_inverted ? s.omit_inv : s.omit_fwd;
    if (skipped || s.inverted == pipeline_inverted) continue;
    if (!s.operation->has_inverse()) return common::Err{kind(OpErrorKind::NoInverseOp)};
  }

  Pj result;
  // These references point into steps, so the units must be read before the vector is moved into
  // the Pipeline.
  const Pj& first = steps.front();
  const Pj& last = steps.back();
  result.left = comparable_units(pipeline_inverted ? output_side(last) : input_side(first));
  result.right = comparable_units(pipeline_inverted ? input_side(first) : output_side(last));
  result.ellipsoid = pipeline_ellipsoid;
  result.factors_es = pipeline_ellipsoid.es;
  result.inverted = pipeline_inverted;
  result.bypass_prepare_finalize = true;
  result.operation = std::make_unique<Pipeline>(std::move(steps));
  return result;
}

OpResult<Pj> operation_from_proj_string(std::string_view text) {
  FileMap files;
  ParamList tokens = tokenize_proj_string(text);
  for (const ParamEntry& e : tokens.entries()) {
    if (e.key == "proj" && e.value && *e.value == "pipeline") return build_pipeline(tokens, files);
  }
  return build_single_step(tokens, files);
}

}  // namespace meridra::engine
