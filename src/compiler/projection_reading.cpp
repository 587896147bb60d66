/*
 * Sets up a projection step and, for a reading, works out which keys mattered to it. Both roads
 * meet in traced_set_up, which settles the figure before the projection is built and fills the
 * trace. read then judges the entries in text order by that finished trace, so a failed set-up
 * returns its error before any key is looked at. set_up throws the trace away.
 */
#include "compiler/projection_reading.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "compiler/init_ellipsoid.hpp"
#include "compiler/tokenizer.hpp"
#include "engine/core/key_marks.hpp"

namespace meridra::engine {

using namespace std::string_view_literals;
namespace {

bool contains(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A missing "proj" and one without a value both give an empty keyword, which goes on to the set-up
// instead of being refused here.
std::string keyword_of(const ParamList& params) {
  const ParamEntry* proj = params.find("proj");
  return proj != nullptr ? proj->value.value_or(std::string()) : std::string();
}

// The figure of the step: the one given, else the one the parameters describe; then the sphere an R_* key
// chooses.
OpResult<Ellipsoid> step_figure(const ParamList& params, const Ellipsoid* figure) {
  // Without a given figure the parameters must describe it themselves; with one, they can still
  // turn it into a sphere.
  if (figure == nullptr) return init_ellipsoid(params);
  return with_sphere_choice(params, *figure);
}

OpResult<Pj> traced_set_up(const ParamList& params, const Ellipsoid* figure, ProjectionTrace& trace) {
  MERIDRA_TRY(const Ellipsoid ellipsoid, step_figure(params, figure));
  return init_projection_traced(keyword_of(params), params, ellipsoid, trace);
}

OpResult<Pj> set_up(const ParamList& params, const Ellipsoid* figure) {
  ProjectionTrace trace;
  return traced_set_up(params, figure, trace);
}

OpResult<ProjectionReading> read(const ParamList& params, const Ellipsoid* figure) {
  ProjectionReading reading;
  MERIDRA_TRY(reading.step, traced_set_up(params, figure, reading.trace));
  const ProjectionTrace& trace = reading.trace;
  const std::optional<std::string_view> sphere = sphere_choice_key(params);
  // The frame reads the scale from k_0, and from k only when k_0 holds no number.
  const std::string_view scale_key = params.get_f64("k_0").has_value() ? "k_0" : "k";
  reading.keys.reserve(params.size());
  // Each entry's key is looked for among those asked for and those already counted: the marks of both
  // tell most keys absent without comparing them.
  const std::uint64_t asked_marks = key_marks(trace.asked);
  std::uint64_t counted_marks = 0;
  for (const ParamEntry& e : params.entries()) {
    const std::string_view key = e.key;
    // A repeated key is listed once. A match of marks only says the key may be there, so contains
    // decides.
    if (key == "proj"sv || (may_be_among(counted_marks, key) && contains(reading.keys, key))) continue;
    bool used = (may_be_among(asked_marks, key) && contains(trace.asked, key)) ||
                (sphere.has_value() && key == *sphere);
    // This rule and those below only add to `used`: a key the constructor asked for stays counted
    // even when the value was fixed.
    if (key == "lon_0"sv) used = used || !trace.lam0_fixed;
    if (key == "x_0"sv) used = used || !trace.x0_fixed;
    if (key == "y_0"sv) used = used || !trace.y0_fixed;
    if (key == "z_0"sv || key == "over"sv || key == "geoc"sv || key == "lon_wrap"sv) used = true;
    if (key == "lat_0"sv) used = used || (trace.phi0_read && !trace.phi0_fixed);
    // With "+k_0=0.9996 +k=1" the scale key is "k_0", so this rule passes over "k".
    if (key == scale_key) used = used || (trace.k0_read && !trace.k0_fixed);
    if (!used) continue;
    reading.keys.emplace_back(key);
    counted_marks |= key_mark(key);
  }
  return reading;
}

}  // namespace

OpResult<Pj> set_up_projection(const ParamList& params) { return set_up(params, nullptr); }
OpResult<Pj> set_up_projection(std::string_view text) { return set_up(tokenize_proj_string(text), nullptr); }
OpResult<Pj> set_up_projection(const ParamList& params, const Ellipsoid& figure) { return set_up(params, &figure); }

OpResult<ProjectionReading> read_projection(const ParamList& params) { return read(params, nullptr); }
OpResult<ProjectionReading> read_projection(std::string_view text) { return read(tokenize_proj_string(text), nullptr); }
OpResult<ProjectionReading> read_projection(const ParamList& params, const Ellipsoid& figure) {
  return read(params, &figure);
}

}  // namespace meridra::engine
