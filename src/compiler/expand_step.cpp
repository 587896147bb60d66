// Steps that carry datum shifts, grids or an axis order: rewritten into an inner pipeline of cartesian,
// Helmert, grid-shift and axis-swap steps around the projection.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "compiler/compile.hpp"
#include "engine/core/builtin_tables.hpp"
#include "compiler/step_setup.hpp"
#include "compiler/tokenizer.hpp"
#include "engine/core/contexts.hpp"
#include "projections/registry.hpp"

namespace meridra::engine {

namespace {

// Keys the inner pipeline of an expanded step must not see again. The step's direction and omission
// flags belong to the step as a whole: inside, "+omit_fwd" would skip the projection whenever the inverted
// step runs its inner pipeline forward.
bool own_param_filter(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"R",        "a",          "e",        "f",       "b",
                                               "rf",       "es",         "inv",      "axis",    "ellps",
                                               "datum",    "towgs84",    "nadgrids", "inverted", "geoidgrids",
                                               "omit_fwd", "omit_inv"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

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
  if (pieces.size() >= 4 && pieces.size() < 7) pieces.resize(7, "0");
  if (pieces.size() > 7) pieces.resize(7);
  return pieces;
}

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


// Whether the projection's constructor, given the step's lat_0 and k_0 (else k), fails with kind InvalidOp.
bool refuses_as_no_projection(std::string_view keyword, const ParamList& params, const Ellipsoid& ellipsoid) {
  OpResult<OperationSetup> built =
      projections::projection_by_name(keyword, ProjectionContext::from_params(ellipsoid, params));
  return !built.ok() && built.error().kind() == OpErrorKind::InvalidOp;
}

}  // namespace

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
  if (keyword != "axisswap") {
    if (const ParamEntry* e = params.find("axis")) {
      std::string_view t = common::trim_unicode_whitespace(e->value ? std::string_view(*e->value) : "");
      if (!t.empty() && t != "enu") axis = std::string(t);
    }
  }
  if (!towgs84 && !nadgrids && !geoidgrids && !axis) return init_common_params(keyword, params, ellipsoid, files);

  // Datum shifts, grids and axis order wrap only projections; other operations take these keys themselves.
  if (!projections::is_projection_keyword(keyword)) return init_common_params(keyword, params, ellipsoid, files);

  std::vector<std::string> pieces;
  if (nadgrids) {
    pieces.push_back("+proj=hgridshift +grids=" + *nadgrids + " +inv");
  } else if (towgs84) {
    std::vector<std::string> shift = normalise_towgs84(*towgs84);
    if (!all_zero(shift)) {
      pieces.push_back("+proj=cart +ellps=WGS84");
      // towgs84 is the Bursa-Wolf shift to WGS 84: position vector rotations by the small-angle matrix.
      pieces.push_back("+proj=helmert +towgs84=" + join(shift) + " +convention=position_vector +inv");
      pieces.push_back("+proj=cart +inv " + ellipsoid_text(ellipsoid));
    } else if (!(std::fabs(ellipsoid.a - 6378137.0) < 1e-8) ||
               !(std::fabs(ellipsoid.es - 0.0066943799901413) < 1e-15)) {
      pieces.push_back("+proj=cart +ellps=WGS84");
      pieces.push_back("+proj=cart +inv " + ellipsoid_text(ellipsoid));
    }
  }
  if (geoidgrids) pieces.push_back("+proj=vgridshift +grids=" + *geoidgrids);
  if (pieces.empty() && !axis) return init_common_params(keyword, params, ellipsoid, files);

  std::string inner = "+proj=pipeline";
  for (const std::string& p : pieces) inner += " +step " + p;
  inner += " +step " + render_step_params(params, ellipsoid);
  if (axis) inner += " +step +proj=axisswap +axis=" + *axis;
  OpResult<Pj> expanded = build_pipeline(tokenize_proj_string(inner), files);
  // A projection whose constructor refuses with kind InvalidOp counts as no projection: the step is built
  // directly, and its own error is the answer rather than that of a grid or shift step in front of it.
  // Only a failed expansion needs the constructor's answer.
  if (!expanded.ok() && refuses_as_no_projection(keyword, params, ellipsoid)) {
    return init_common_params(keyword, params, ellipsoid, files);
  }
  return expanded;
}

}  // namespace meridra::engine
