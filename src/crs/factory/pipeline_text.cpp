#include "crs/factory/pipeline_text.hpp"

#include <algorithm>

#include "common/unicode.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {
namespace {

constexpr std::string_view kPipeline = "+proj=pipeline";

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

bool is_inversion(std::string_view token) noexcept { return token == "+inv" || token == "+inverted"; }

// The tokens without the inversion flags, joined with single spaces; none when there was no flag.
std::optional<std::string> without_inversion(std::string_view text) {
  std::vector<std::string_view> tokens = tokens_of(text);
  bool found = false;
  std::string out;
  for (std::string_view t : tokens) {
    if (is_inversion(t)) {
      found = true;
      continue;
    }
    if (!out.empty()) out += ' ';
    out += t;
  }
  if (!found) return std::nullopt;
  return out;
}

constexpr std::string_view kOmitForward = "+omit_fwd";
constexpr std::string_view kOmitInverse = "+omit_inv";

// A step that runs one way only, inverted: its inversion flag toggled and the way it runs turned round (a
// step left out of the forward run of a pipeline is left out of the inverse run of the inverted one). None
// for a step that runs both ways.
std::optional<std::string> with_other_way(std::string_view text) {
  bool one_way = false, inverted = false;
  std::string out;
  for (std::string_view t : tokens_of(text)) {
    if (is_inversion(t)) {
      inverted = true;
      continue;
    }
    if (t == kOmitForward || t == kOmitInverse) {
      one_way = true;
      t = t == kOmitForward ? kOmitInverse : kOmitForward;
    }
    if (!out.empty()) out += ' ';
    out += t;
  }
  if (!one_way) return std::nullopt;
  if (!inverted) out += " +inv";
  return out;
}

// The steps, each run in one direction only.
void append_one_way(std::vector<std::string>& out, const std::vector<std::string>& steps, std::string_view way) {
  for (const std::string& step : steps) out.push_back(step + " " + std::string(way));
}

// See height_kept_steps: `shift` in the direction whose forward run is the plain one.
std::vector<std::string> plain_forward_height_kept(const std::vector<std::string>& shift) {
  std::vector<std::string> out{"+proj=push +v_3"};
  out.insert(out.end(), shift.begin(), shift.end());
  out.push_back("+proj=pop +v_3 " + std::string(kOmitInverse));
  // Run inverse, read from the end: the point and its height set aside, a first inverse at that height, the
  // height back for the shift forward from there, which gives the height the shift reaches at the point,
  // at which the inverse runs again from the point as given.
  std::vector<std::string> back{"+proj=push +v_1 +v_2"};
  std::vector<std::string> inverse = invert_step_texts(shift);
  back.insert(back.end(), inverse.begin(), inverse.end());
  back.emplace_back("+proj=pop +v_3");
  back.emplace_back("+proj=push +v_3");
  back.insert(back.end(), shift.begin(), shift.end());
  back.emplace_back("+proj=pop +v_1 +v_2 +v_3");
  append_one_way(out, back, kOmitForward);
  return out;
}

// Whether a step may change the height: through geocentric coordinates, by Molodensky's formulas, by a
// height offset or a height grid. Projections and longitude and latitude grids keep it.
bool may_move_height(std::string_view step) {
  for (std::string_view t : tokens_of(step)) {
    for (std::string_view name : {"+proj=cart", "+proj=molodensky", "+proj=geogoffset", "+proj=vgridshift",
                                  "+proj=xyzgridshift", "+proj=deformation"}) {
      if (t == name) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> height_kept_steps(const std::vector<std::string>& shift, bool against_record, bool exact) {
  std::vector<std::string> steps;
  for (const std::string& s : shift) {
    if (!s.empty()) steps.push_back(s);
  }
  if (!exact || std::none_of(steps.begin(), steps.end(), may_move_height)) {
    steps.insert(steps.begin(), "+proj=push +v_3");
    steps.emplace_back("+proj=pop +v_3");
    return steps;
  }
  if (!against_record) return plain_forward_height_kept(steps);
  return invert_step_texts(plain_forward_height_kept(invert_step_texts(steps)));
}

bool reads_after_inverse(const std::vector<std::string>& steps) {
  // Each text inverted twice: the same step written one way whatever way it was written.
  std::string as_written, inverted;
  for (const std::string& step : invert_step_texts(invert_step_texts(steps))) as_written += step + '\n';
  for (const std::string& step : invert_step_texts(steps)) inverted += step + '\n';
  return as_written > inverted;
}

std::string pipeline_from_steps(const std::vector<std::string>& steps) {
  std::string out;
  for (const std::string& s : steps) {
    if (s.empty()) continue;
    out += out.empty() ? "+proj=pipeline +step " : " +step ";
    out += s;
  }
  return out.empty() ? "+proj=pipeline +step +proj=noop" : out;
}

std::string invert_step_text(std::string_view text) {
  std::string_view t = common::trim_unicode_whitespace(text);
  if (t.substr(0, kPipeline.size()) != kPipeline) {
    if (auto one_way = with_other_way(t)) return *one_way;
    if (auto stripped = without_inversion(t)) return *stripped;
    return std::string(t) + " +inv";
  }
  std::size_t at = t.find(" +step ");
  std::string_view head = at == std::string_view::npos ? t : t.substr(0, at);
  std::string_view rest = at == std::string_view::npos ? std::string_view() : t.substr(at);
  if (auto stripped = without_inversion(head)) return *stripped + std::string(rest);
  return "+proj=pipeline +inv" + std::string(head.substr(kPipeline.size())) + std::string(rest);
}

std::vector<std::string> invert_step_texts(const std::vector<std::string>& steps) {
  std::vector<std::string> out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) out.push_back(invert_step_text(*it));
  return out;
}

std::string pipeline_around(const std::vector<std::string>& before, std::string_view text,
                            const std::vector<std::string>& after) {
  const std::string_view t = common::trim_unicode_whitespace(text);
  std::string head;
  std::vector<std::string> steps;
  if (t.substr(0, kPipeline.size()) != kPipeline) {
    steps.emplace_back(t);
  } else {
    // Inverting adds "+inv" after "+proj=pipeline" unless the head already held one, which it removes. A
    // pipeline-level inversion belongs to this operation alone: left in front of the first step of the
    // whole, it would invert the steps around it too.
    const std::string stripped = invert_step_text(t);
    const bool inverted = stripped.rfind("+proj=pipeline +inv", 0) != 0;
    const std::string forward = inverted ? stripped : std::string(t);
    const std::size_t first_step = forward.find(" +step ");
    head = forward.substr(kPipeline.size(), first_step == std::string::npos ? std::string::npos
                                                                            : first_step - kPipeline.size());
    for (std::size_t at = first_step; at != std::string::npos;) {
      const std::size_t next = forward.find(" +step ", at + 7);
      steps.push_back(forward.substr(at + 7, next == std::string::npos ? std::string::npos : next - at - 7));
      at = next;
    }
    if (inverted) steps = invert_step_texts(steps);
  }
  std::string out = std::string(kPipeline) + head;
  const std::vector<std::string>* lists[] = {&before, &steps, &after};
  for (const std::vector<std::string>* list : lists) {
    for (const std::string& s : *list) {
      if (!s.empty()) out += " +step " + s;
    }
  }
  return out;
}

std::optional<std::vector<std::string>> pipeline_step_texts(std::string_view text) {
  static constexpr std::string_view kStep = " +step ";
  const std::string whole = pipeline_around({}, text, {});
  std::size_t at = whole.find(kStep);
  if (at != kPipeline.size()) return std::nullopt;
  std::vector<std::string> steps;
  while (at != std::string::npos) {
    const std::size_t start = at + kStep.size();
    const std::size_t next = whole.find(kStep, start);
    steps.push_back(whole.substr(start, next == std::string::npos ? std::string::npos : next - start));
    at = next;
  }
  return steps;
}

Crs geographic_3d_on_datum(const GeodeticCrs& geodetic) {
  return Crs::geographic(GeodeticCrs{geodetic.datum, geodetic.name, geographic_3d_axes(), std::nullopt, std::nullopt});
}

std::optional<MeridianTwin> meridian_twin(const Crs& crs, const Crs& other) {
  if (crs.kind() != CrsKind::Geocentric) return std::nullopt;
  const GeodeticCrs& geocentric = *crs.as_geodetic();
  if (prime_meridian_step_text(geocentric.datum).empty()) return std::nullopt;
  if (other.kind() == CrsKind::Geocentric &&
      GeodeticDatum::is_equivalent(geocentric.datum, other.as_geodetic()->datum)) {
    return std::nullopt;
  }
  Crs geographic = geographic_3d_on_datum(geocentric);
  // The conversion without the meridian: the longitude it gives is counted from the meridian X points to.
  std::string to_geographic = cart_inverse_step_text(geographic);
  std::string from_geographic = cart_step_text(geographic);
  return MeridianTwin{std::move(geographic), std::move(to_geographic), std::move(from_geographic)};
}

engine::OpResult<CompiledOperation> crs_to_crs_pipeline(const Crs& source, const Crs& target) {
  MERIDRA_TRY(CompiledOperation op, crs_to_crs_prepared(source, target));
  MERIDRA_CHECK(compile_prepared(op));
  return op;
}

engine::OpResult<CompiledOperation> crs_to_crs_prepared(const Crs& source, const Crs& target) {
  if (std::optional<MeridianTwin> twin = meridian_twin(source, target)) {
    MERIDRA_TRY(CompiledOperation op, crs_to_crs_prepared(twin->geographic, target));
    return prepare_operation(source, target, pipeline_around({twin->to_geographic}, op.text, {}));
  }
  if (std::optional<MeridianTwin> twin = meridian_twin(target, source)) {
    MERIDRA_TRY(CompiledOperation op, crs_to_crs_prepared(source, twin->geographic));
    return prepare_operation(source, target, pipeline_around({}, op.text, {twin->from_geographic}));
  }
  const GeodeticCrs* bs = source.geodetic_base();
  const GeodeticCrs* bt = target.geodetic_base();
  if (bs == nullptr || bt == nullptr) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  const GeodeticDatum& ds = bs->datum;
  const GeodeticDatum& dt = bt->datum;
  const bool source_geodetic_side = source.kind() == CrsKind::Geographic || source.kind() == CrsKind::Projected;
  const bool target_geodetic_side = target.kind() == CrsKind::Geographic || target.kind() == CrsKind::Projected;

  std::vector<std::string> steps;
  if (source.kind() == CrsKind::Geographic) steps.push_back(geographic_step_text(*bs, true));
  steps.push_back(projected_inverse_step_text(source));
  const bool s_active = towgs84_moves(ds);
  const bool t_active = towgs84_moves(dt);
  if (shifts_by_grids(ds, dt)) {
    const std::vector<std::string> route = grid_route_steps(ds, !source_geodetic_side, dt, !target_geodetic_side);
    steps.insert(steps.end(), route.begin(), route.end());
  } else if (!GeodeticDatum::is_equivalent(ds, dt) && (s_active || t_active)) {
    if (source_geodetic_side) steps.push_back("+proj=cart " + ellipsoid_step_text(ds));
    if (s_active) steps.push_back(helmert_step_text(*ds.towgs84, false));
    if (t_active) steps.push_back(helmert_step_text(*dt.towgs84, true));
    if (target_geodetic_side) steps.push_back("+proj=cart " + ellipsoid_step_text(dt) + " +inv");
  } else if (source_geodetic_side && target.kind() == CrsKind::Geocentric) {
    // Without a shift longitude, latitude and height carry over unchanged, as between two geographic CRSs,
    // and become X, Y, Z on the geocentric side's own ellipsoid.
    steps.push_back("+proj=cart " + ellipsoid_step_text(dt));
  } else if (source.kind() == CrsKind::Geocentric && target_geodetic_side) {
    steps.push_back("+proj=cart " + ellipsoid_step_text(ds) + " +inv");
  }
  if (target.kind() == CrsKind::Geographic) steps.push_back(geographic_step_text(*bt, false));
  steps.push_back(projected_forward_step_text(target));
  return prepare_operation(source, target, pipeline_from_steps(steps));
}

}  // namespace meridra::crs
