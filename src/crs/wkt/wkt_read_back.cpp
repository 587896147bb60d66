#include "crs/wkt/wkt_read_back.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/quoted.hpp"
#include "compiler/projection_reading.hpp"
#include "compiler/same_computation.hpp"
#include "compiler/step_setup.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "engine/core/param_list.hpp"
#include "projections/registry.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;

namespace {

// A projection of a CRS: its conversion, the datum whose figure it runs on, the name of its CRS.
struct Projection {
  const Conversion* conversion;
  const GeodeticDatum* datum;
  const std::string* crs_name;
};

void collect(const Crs& crs, std::vector<Projection>& out) {
  switch (crs.kind()) {
    case CrsKind::Projected: {
      const ProjectedCrs& p = *crs.as_projected();
      out.push_back(Projection{&p.conversion, &p.base.datum, &p.name});
      return;
    }
    case CrsKind::DerivedProjected: {
      const ProjectedCrs& p = crs.as_derived_projected()->base;
      out.push_back(Projection{&p.conversion, &p.base.datum, &p.name});
      return;
    }
    case CrsKind::Compound:
      for (const Crs& component : crs.as_compound()->components) collect(component, out);
      return;
    case CrsKind::Bound:
      collect(*crs.as_bound()->source, out);
      return;
    default:
      return;
  }
}

std::string proj_text(const Conversion& conversion) {
  std::string text = "+proj=" + conversion.method;
  for (const ProjParam& p : conversion.proj_params) text += " " + proj_param_text(p);
  return text;
}

// The first entry of `key` as written: "+south", "+lat_1=30".
std::string written_entry(const Conversion& conversion, std::string_view key) {
  for (const ProjParam& p : conversion.proj_params) {
    if (p.key == key) return proj_param_text(p);
  }
  return "+" + std::string(key);
}

// Whether the read-back conversion holds the entry of `key` as the original does: the same number (angles
// as angles), or the same text, or both bare. The scale is one value under either of its keys.
bool entry_kept(const engine::ParamList& original, const engine::ParamList& back, std::string_view key) {
  std::string_view back_key = key;
  if (key == "k" || key == "k_0") back_key = back.get_f64("k_0").has_value() ? "k_0" : "k";
  const engine::ParamEntry* a = original.find(key);
  const engine::ParamEntry* b = back.find(back_key);
  if (a == nullptr || b == nullptr) return a == b;
  const bool angle = proj_key_kind(key) == ProjKeyKind::Angle;
  const std::optional<double> x = angle ? original.get_angle(key) : original.get_f64(key);
  const std::optional<double> y = angle ? back.get_angle(back_key) : back.get_f64(back_key);
  if (x.has_value() && y.has_value()) return std::fabs(*x - *y) <= 1e-11 * std::fmax(1.0, std::fabs(*x));
  return a->value == b->value;
}

OpError not_stated(const Projection& original, const Conversion* back) {
  const Conversion& conversion = *original.conversion;
  std::string unstated;
  if (back != nullptr) {
    const engine::OpResult<engine::ProjectionReading> reading =
        read_conversion(conversion, original.datum->ellipsoid);
    const engine::ParamList own = proj_param_list(conversion.proj_params);
    const engine::ParamList other = proj_param_list(back->proj_params);
    if (reading.ok()) {
      for (const std::string& key : reading->keys) {
        if (entry_kept(own, other, key)) continue;
        unstated += (unstated.empty() ? "" : ", ") + common::quoted(written_entry(conversion, key));
      }
    }
  }
  const std::string what = unstated.empty() ? "the projection" : unstated + " of the projection";
  return OpError(OpErrorKind::Other, "WKT cannot state " + what + " " + common::quoted(proj_text(conversion)) +
                                         " of " + common::quoted(*original.crs_name) +
                                         ": read back, the CRS would compute another projection");
}

// What the check reads of one projection: its conversion and the figure it runs on (the CRS's name only
// goes into a refusal's message).
struct CheckedProjection {
  Conversion conversion;
  engine::Ellipsoid ellipsoid;
};

bool same_projections(const std::vector<CheckedProjection>& kept, const std::vector<Projection>& now) {
  if (kept.size() != now.size()) return false;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!(kept[i].conversion == *now[i].conversion) || !(kept[i].ellipsoid == now[i].datum->ellipsoid)) {
      return false;
    }
  }
  return true;
}

// The texts that passed, each with the projections it passed for. Bounded: past the bound everything kept
// is dropped, and a text is checked again when it next comes.
class PassedChecks {
 public:
  bool holds(std::string_view text, const std::vector<Projection>& projections) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = passed_.find(text);
    if (found == passed_.end()) return false;
    for (const std::vector<CheckedProjection>& kept : found->second) {
      if (same_projections(kept, projections)) return true;
    }
    return false;
  }

  void add(std::string_view text, const std::vector<Projection>& projections) {
    std::vector<CheckedProjection> kept;
    kept.reserve(projections.size());
    for (const Projection& p : projections) kept.push_back(CheckedProjection{*p.conversion, p.datum->ellipsoid});
    const std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= kBound) {
      passed_.clear();
      count_ = 0;
    }
    passed_[std::string(text)].push_back(std::move(kept));
    ++count_;
  }

 private:
  static constexpr std::size_t kBound = 512;
  mutable std::mutex mutex_;
  // Looked up by the text as written, without a copy of it, and hashed from its length, its last bytes (where
  // a text ends on its identifier) and bytes spread over the rest: a text runs to thousands of bytes, and the
  // text found is compared in full anyway.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      constexpr std::size_t kTail = 16;
      constexpr std::size_t kSpread = 16;
      std::size_t h = text.size();
      const auto mix = [&h](char c) { h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u; };
      const std::size_t tail = std::min(text.size(), kTail);
      for (std::size_t i = text.size() - tail; i < text.size(); ++i) mix(text[i]);
      const std::size_t rest = text.size() - tail;
      for (std::size_t i = 0; i < kSpread && rest > 0; ++i) mix(text[i * rest / kSpread]);
      return h;
    }
  };
  std::unordered_map<std::string, std::vector<std::vector<CheckedProjection>>, TextHash, std::equal_to<>> passed_;
  std::size_t count_ = 0;
};

PassedChecks& passed_checks() {
  static PassedChecks passed;
  return passed;
}

}  // namespace

engine::OpStatus check_projections_read_back_once(const Crs& crs, std::string_view text) {
  std::vector<Projection> projections;
  collect(crs, projections);
  // Without a projection the check reads nothing: nothing to keep.
  if (projections.empty()) return check_projections_read_back(crs, text);
  if (passed_checks().holds(text, projections)) return common::Unit{};
  MERIDRA_CHECK(check_projections_read_back(crs, text));
  passed_checks().add(text, projections);
  return common::Unit{};
}

engine::OpStatus check_projections_read_back(const Crs& crs, std::string_view text) {
  std::vector<Projection> originals;
  collect(crs, originals);
  for (const Projection& p : originals) {
    const std::string& method = p.conversion->method;
    // An operation that is no projection ("affine", "helmert", "set") computes, as a CRS's conversion,
    // with parameters that no WKT method has a name for: written, the text would read back without them.
    if (engine::is_operation_keyword(method) && !projections::is_projection_keyword(method)) {
      return common::Err{OpError(OpErrorKind::Other,
                                 "WKT cannot state the operation " + common::quoted(proj_text(*p.conversion)) +
                                     " of " + common::quoted(*p.crs_name) +
                                     ": it is no projection, and no WKT method has its parameters")};
    }
  }
  std::vector<std::optional<engine::Pj>> steps;
  bool any = false;
  for (const Projection& p : originals) {
    engine::OpResult<engine::Pj> step =
        set_up_conversion(*p.conversion, p.datum->ellipsoid);
    any = any || step.ok();
    steps.push_back(step.ok() ? std::optional<engine::Pj>(std::move(step).value()) : std::nullopt);
  }
  if (!any) return common::Unit{};
  const engine::OpResult<Crs> back = parse_wkt(text);
  if (!back.ok()) {
    return common::Err{OpError(OpErrorKind::Other, "the WKT written for " + common::quoted(crs.name()) +
                                                       " does not read back: " + back.error().fmt())};
  }
  std::vector<Projection> read_back;
  collect(*back, read_back);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    if (!steps[i].has_value()) continue;
    const Projection& original = originals[i];
    if (i >= read_back.size()) return common::Err{not_stated(original, nullptr)};
    // On the original's figure: whether the datum reads back is the datum's own concern.
    const engine::OpResult<engine::Pj> step =
        set_up_conversion(*read_back[i].conversion, original.datum->ellipsoid);
    if (!step.ok() || !engine::same_computation(*steps[i], *step)) {
      return common::Err{not_stated(original, read_back[i].conversion)};
    }
  }
  return common::Unit{};
}

}  // namespace meridra::crs
