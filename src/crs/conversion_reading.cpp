#include "crs/conversion_reading.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/known_key.hpp"
#include "crs/units.hpp"
#include "engine/core/key_marks.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/param_value.hpp"

namespace meridra::crs {

using namespace std::string_view_literals;
namespace {

// The keys the step frame reads for the origin, scale and false origin, which come first.
bool is_origin_key(std::string_view key) noexcept {
  for (std::string_view k : {"lat_0"sv, "lon_0"sv, "k_0"sv, "k"sv, "x_0"sv, "y_0"sv}) {
    if (key == k) return true;
  }
  return false;
}

bool contains(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A value the projection fixes, in degrees, with the last bits that radians leave on a round number
// (90.00000000000001 for the pole) taken off.
double fixed_degrees(double radians) {
  const double degrees = radians * kRadToDeg;
  const double rounded = std::round(degrees * 1e9) / 1e9;
  return std::fabs(rounded - degrees) <= 1e-12 * std::fmax(1.0, std::fabs(degrees)) ? rounded : degrees;
}

// An angle's value written as a plain decimal, taken as written; none for any other form.
std::optional<double> plain_degrees(std::string_view value) {
  const std::optional<double> plain = common::parse_double(common::trim_unicode_whitespace(value));
  if (plain.has_value() && std::isfinite(*plain)) return plain;
  return std::nullopt;
}

// A value of the PROJ view, read where it is held as a list of it reads it (the first entry with the key):
// an angle in degrees, a length or number as it reads; none for a bare key or a text.
std::optional<double> text_value(const std::vector<ProjParam>& params, std::string_view key) {
  const ProjParam* p = first_proj_param(params, key);
  if (p == nullptr || !p->value.has_value()) return std::nullopt;
  if (proj_key_kind(key) != ProjKeyKind::Angle) return engine::param_value_f64(*p->value);
  if (const std::optional<double> plain = plain_degrees(*p->value)) return plain;
  const std::optional<double> radians = engine::param_value_angle(*p->value);
  if (!radians.has_value()) return std::nullopt;
  return *radians * kRadToDeg;
}

// Looked up by a view of the id, which is not copied for that.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
};

// The EPSG parameter name a key reads back as in a method (epsg_parameter_for_key), learned once per method
// and key and kept: it depends on nothing else, and the parameters of every conversion read ask for it. The
// names of methods are the tables' and the keys those projections read, so the store stays small; it
// stops growing at a size no such set reaches.
std::optional<std::string_view> stored_parameter_name(std::string_view method_name, std::string_view key) {
  static std::shared_mutex mutex;
  static std::unordered_map<std::string, std::optional<std::string_view>, IdHash, std::equal_to<>> known;
  constexpr std::size_t kMostKept = 4096;
  // The id is made where it is looked up, on the stack when it fits (every name of the tables does).
  std::array<char, 160> room;
  std::string heap;
  std::string_view id;
  if (method_name.size() + key.size() + 1 <= room.size()) {
    char* end = std::copy(method_name.begin(), method_name.end(), room.data());
    *end++ = '\n';
    end = std::copy(key.begin(), key.end(), end);
    id = std::string_view(room.data(), static_cast<std::size_t>(end - room.data()));
  } else {
    heap.append(method_name).append(1, '\n').append(key);
    id = heap;
  }
  {
    const std::shared_lock lock(mutex);
    if (const auto it = known.find(id); it != known.end()) return it->second;
  }
  const std::optional<std::string_view> name = epsg_parameter_for_key(method_name, key);
  const std::unique_lock lock(mutex);
  if (known.size() < kMostKept) known.emplace(std::string(id), name);
  return name;
}

std::optional<std::string_view> parameter_name_for_key(std::string_view method_name, std::string_view key) {
  // The names of the method last asked for in this thread, asked for a few keys in a row by each
  // conversion read: found by comparing a few short keys, without the shared store's hash and lock.
  struct Recent {
    std::string method;
    std::vector<std::pair<std::string, std::optional<std::string_view>>> names;
  };
  thread_local Recent recent;
  constexpr std::size_t kMostRecent = 32;
  if (recent.method == method_name) {
    for (const auto& [k, name] : recent.names) {
      if (k == key) return name;
    }
  } else {
    recent.method.assign(method_name);
    recent.names.clear();
  }
  const std::optional<std::string_view> name = stored_parameter_name(method_name, key);
  if (recent.names.size() < kMostRecent) recent.names.emplace_back(std::string(key), name);
  return name;
}

}  // namespace

std::optional<double> angle_in_degrees(const engine::ParamSource& source, const engine::ParamList& list,
                                       std::string_view key) {
  const engine::ParamEntry* entry = list.find(key);
  if (entry != nullptr && entry->value.has_value()) {
    if (const std::optional<double> plain = plain_degrees(*entry->value)) return plain;
  }
  const std::optional<double> radians = source.get_angle(key);
  if (!radians.has_value()) return std::nullopt;
  return *radians * kRadToDeg;
}

bool is_crs_part_key(std::string_view key) noexcept {
  static constexpr std::array<std::string_view, 8> kCrsPartKeys = {"proj", "ellps",   "datum", "towgs84",
                                                                   "nadgrids", "pm", "no_defs", "type"};
  // Asked for every entry of a conversion, most of them no such key, which their marks tell at once.
  constexpr std::uint64_t kMarks = engine::key_marks(kCrsPartKeys);
  if (!engine::may_be_among(kMarks, key)) return false;
  return is_among_known_keys(key, kCrsPartKeys);
}

bool is_step_frame_key(std::string_view key) noexcept {
  for (std::string_view k : {"axis"sv, "units"sv, "to_meter"sv, "vunits"sv, "vto_meter"sv, "nadgrids"sv, "geoidgrids"sv,
                             "towgs84"sv, "datum"sv, "ellps"sv, "pm"sv}) {
    if (key == k) return true;
  }
  return false;
}

engine::ParamList proj_param_list(const std::vector<ProjParam>& proj_params) {
  std::vector<engine::ParamEntry> entries;
  entries.reserve(proj_params.size());
  for (const ProjParam& p : proj_params) entries.push_back(engine::ParamEntry{p.key, p.value});
  return engine::ParamList(std::move(entries));
}

const ProjParam* first_proj_param(const std::vector<ProjParam>& proj_params, std::string_view key) noexcept {
  for (const ProjParam& p : proj_params) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

namespace {

// Calls visit(key, value) for each entry of the conversion's step, "proj" first; a null value is a bare key,
// as the step's text writes an empty value.
template <class Visit>
void for_each_step_entry(const Conversion& conversion, Visit&& visit) {
  static const std::string kSemiMajorSphere = "webmerc";
  visit(std::string_view("proj"), projects_on_semi_major_sphere(conversion) ? &kSemiMajorSphere : &conversion.method);
  for (const ProjParam& p : conversion.proj_params) {
    if (is_crs_part_key(p.key)) continue;
    visit(std::string_view(p.key), p.value.has_value() && !p.value->empty() ? &*p.value : nullptr);
  }
}

}  // namespace

engine::ParamList conversion_step_params(const Conversion& conversion) {
  std::vector<engine::ParamEntry> entries;
  entries.reserve(conversion.proj_params.size() + 1);
  for_each_step_entry(conversion, [&](std::string_view key, const std::string* value) {
    // Made where it stays rather than moved there.
    engine::ParamEntry& entry = entries.emplace_back();
    entry.key.assign(key);
    if (value != nullptr) entry.value.emplace(*value);
  });
  return engine::ParamList(std::move(entries));
}

bool is_conversion_step_within(const Conversion& conversion, const engine::ParamList& step,
                               const std::vector<std::string>& depends_on) {
  const std::vector<engine::ParamEntry>& entries = step.entries();
  // Which of the step's entries the conversion's step keeps, by position: the first 64 in a word, the
  // rest (in no step a text makes) in a list.
  std::uint64_t kept_first = 0;
  std::vector<bool> kept_rest(entries.size() > 64 ? entries.size() - 64 : 0);
  const auto keep = [&](std::size_t i) {
    if (i < 64) {
      kept_first |= std::uint64_t{1} << i;
    } else {
      kept_rest[i - 64] = true;
    }
  };
  const auto is_kept = [&](std::size_t i) { return i < 64 ? ((kept_first >> i) & 1U) != 0 : kept_rest[i - 64]; };
  std::size_t at = 0;
  bool within = true;
  for_each_step_entry(conversion, [&](std::string_view key, const std::string* value) {
    for (; within && at < entries.size(); ++at) {
      const engine::ParamEntry& e = entries[at];
      if (e.key == key && (value == nullptr ? !e.value.has_value() : e.value == *value)) break;
      if (e.key == "proj"sv || contains(depends_on, e.key)) within = false;
    }
    if (!within || at == entries.size()) {
      within = false;
      return;
    }
    keep(at);
    ++at;
  });
  for (; within && at < entries.size(); ++at) {
    if (entries[at].key == "proj"sv || contains(depends_on, entries[at].key)) within = false;
  }
  if (!within) return false;
  // A key is left out with all its entries or none: the first entry of a key is the one read.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (is_kept(i)) continue;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      if (is_kept(j) && entries[j].key == entries[i].key) return false;
    }
  }
  return true;
}

engine::OpResult<engine::ProjectionReading> read_conversion(const Conversion& conversion,
                                                            const engine::Ellipsoid& ellipsoid) {
  return engine::read_projection(conversion_step_params(conversion), ellipsoid);
}

engine::OpResult<engine::Pj> set_up_conversion(const Conversion& conversion, const engine::Ellipsoid& ellipsoid) {
  return engine::set_up_projection(conversion_step_params(conversion), ellipsoid);
}

std::vector<ConversionParameter> parameters_in_use(const Conversion& conversion, std::string_view method_name,
                                                   const engine::ProjectionReading& reading) {
  const std::vector<ProjParam>& params = conversion.proj_params;
  const engine::ProjectionTrace& trace = reading.trace;
  const engine::Pj& step = reading.step;
  std::vector<ConversionParameter> out;
  out.reserve(reading.keys.size() + 5);
  // A value that is no finite number is no text's number: left out, the check of what reads back names it.
  const auto add = [&](std::string_view key, std::optional<double> value) {
    if (!value.has_value() || !std::isfinite(*value)) return;
    const std::optional<std::string_view> name = parameter_name_for_key(method_name, key);
    if (!name.has_value()) return;
    const ProjKeyKind kind = proj_key_kind(key);
    const UnitOfMeasure unit = kind == ProjKeyKind::Angle    ? unit_degree()
                               : kind == ProjKeyKind::Length ? unit_metre()
                                                             : unit_unity();
    out.push_back(ConversionParameter::make(std::string(*name), *value, unit));
  };
  // Most keys asked for here are none of those in use, which the marks of those tell without a comparison.
  const std::uint64_t in_use_marks = engine::key_marks(reading.keys);
  const auto in_use = [&](std::string_view key) {
    return engine::may_be_among(in_use_marks, key) && contains(reading.keys, key) ? text_value(params, key)
                                                                                  : std::nullopt;
  };
  add("lat_0", trace.phi0_fixed ? fixed_degrees(step.phi0) : in_use("lat_0"));
  add("lon_0", trace.lam0_fixed ? fixed_degrees(step.lam0) : in_use("lon_0"));
  std::optional<double> scale = trace.k0_fixed ? step.k0 : in_use("k_0");
  if (!scale.has_value()) scale = in_use("k");
  add("k_0", scale);
  add("x_0", trace.x0_fixed ? step.x0 : in_use("x_0"));
  add("y_0", trace.y0_fixed ? step.y0 : in_use("y_0"));
  for (const std::string& key : reading.keys) {
    if (!is_origin_key(key)) add(key, in_use(key));
  }
  // The oblique Mercator without a rectified grid angle turns its grid by the azimuth: its EPSG methods
  // state the angle, which a reader that takes a missing one for 0 would otherwise lose.
  if (conversion.method == "omerc"sv && !contains(reading.keys, "gamma")) add("gamma", in_use("alpha"));
  return out;
}

}  // namespace meridra::crs
