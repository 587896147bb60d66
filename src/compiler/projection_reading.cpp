#include "compiler/projection_reading.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/numbers.hpp"
#include "compiler/init_ellipsoid.hpp"
#include "compiler/same_computation.hpp"
#include "compiler/tokenizer.hpp"
#include "engine/core/angles.hpp"

namespace meridra::engine {
namespace {

bool contains(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The list with the value of the first entry of `key` replaced.
ParamList with_value(const ParamList& params, std::string_view key, std::string value) {
  std::vector<ParamEntry> entries = params.entries();
  for (ParamEntry& e : entries) {
    if (e.key != key) continue;
    e.value = std::move(value);
    break;
  }
  return ParamList(std::move(entries));
}

// Whether another value of `key` builds another projection: a value that does not set one up counts as
// another. A projection that ignores the value builds the same one to the last bit, so any difference at
// all counts (a scale of 1e-320 is a scale too).
bool value_matters(const ParamList& params, std::string_view keyword, const Ellipsoid& ellipsoid,
                   const std::string& computed, std::string_view key, std::string other) {
  ProjectionTrace trace;
  OpResult<Pj> moved = init_projection_traced(keyword, with_value(params, key, std::move(other)), ellipsoid, trace);
  return !moved.ok() || computed != computation_text(*moved);
}

// Half a degree towards the equator: no pole becomes another aspect, and the equator stays inside the
// range of every projection that takes the latitude.
std::string moved_latitude(double radians) {
  const double degrees = radians * kRadToDeg;
  return common::format_shortest(degrees > 0 ? degrees - 0.5 : degrees + 0.5);
}

// Half the scale, which stays finite for any finite one.
std::string moved_scale(double k) { return common::format_shortest(k == 0 ? 0.5 : k * 0.5); }

}  // namespace

namespace {

// One step's text as its set-up takes it: the entries, the projection keyword and the figure.
struct StepText {
  ParamList params;
  std::string keyword;
  Ellipsoid ellipsoid;
};

OpResult<StepText> step_text(std::string_view text) {
  StepText out{tokenize_proj_string(text), {}, {}};
  if (const ParamEntry* proj = out.params.find("proj")) out.keyword = proj->value.value_or(std::string());
  MERIDRA_TRY(out.ellipsoid, init_ellipsoid(out.params));
  return out;
}

}  // namespace

OpResult<Pj> set_up_projection(std::string_view text) {
  MERIDRA_TRY(const StepText step, step_text(text));
  ProjectionTrace trace;
  return init_projection_traced(step.keyword, step.params, step.ellipsoid, trace);
}

OpResult<ProjectionReading> read_projection(std::string_view text) {
  MERIDRA_TRY(const StepText step, step_text(text));
  const ParamList& params = step.params;
  const std::string& keyword = step.keyword;
  const Ellipsoid& ellipsoid = step.ellipsoid;
  ProjectionReading reading;
  MERIDRA_TRY(reading.step, init_projection_traced(keyword, params, ellipsoid, reading.trace));
  const ProjectionTrace& trace = reading.trace;
  const std::optional<std::string_view> sphere = sphere_choice_key(params);
  // The frame reads the scale from k_0, and from k only when k_0 holds no number.
  const bool scale_from_k0 = params.get_f64("k_0").has_value();
  std::optional<std::string> computed;  // the step's text, once another value is tried
  const auto matters = [&](std::string_view key, std::string other) {
    if (!computed.has_value()) computed = computation_text(reading.step);
    return value_matters(params, keyword, ellipsoid, *computed, key, std::move(other));
  };
  for (const ParamEntry& e : params.entries()) {
    const std::string_view key = e.key;
    if (key == "proj" || contains(reading.keys, key)) continue;
    bool used = contains(trace.asked, key) || (sphere.has_value() && key == *sphere);
    if (key == "lon_0") used = used || !trace.lam0_fixed;
    if (key == "x_0") used = used || !trace.x0_fixed;
    if (key == "y_0") used = used || !trace.y0_fixed;
    if (key == "z_0" || key == "over" || key == "geoc" || key == "lon_wrap") used = true;
    if (!used && key == "lat_0" && !trace.phi0_fixed) {
      if (const std::optional<double> phi0 = params.get_angle("lat_0")) {
        used = matters(key, moved_latitude(*phi0));
      }
    }
    const bool scale_key = key == (scale_from_k0 ? "k_0" : "k");
    if (!used && scale_key && !trace.k0_fixed) {
      if (const std::optional<double> k = params.get_f64(key)) {
        used = matters(key, moved_scale(*k));
      }
    }
    if (used) reading.keys.emplace_back(key);
  }
  return reading;
}

}  // namespace meridra::engine
