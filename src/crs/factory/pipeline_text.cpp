#include "crs/factory/pipeline_text.hpp"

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

}  // namespace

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

engine::OpResult<CompiledOperation> crs_to_crs_pipeline(const Crs& source, const Crs& target) {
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
  const bool s_active = towgs84_active(ds.towgs84);
  const bool t_active = towgs84_active(dt.towgs84);
  if (!GeodeticDatum::is_equivalent(ds, dt) && (s_active || t_active)) {
    if (source_geodetic_side) steps.push_back("+proj=cart " + ellipsoid_step_text(ds));
    if (s_active) steps.push_back(helmert_step_text(*ds.towgs84, false));
    if (t_active) steps.push_back(helmert_step_text(*dt.towgs84, true));
    if (target_geodetic_side) steps.push_back("+proj=cart " + ellipsoid_step_text(dt) + " +inv");
  }
  if (target.kind() == CrsKind::Geographic) steps.push_back(geographic_step_text(*bt, false));
  steps.push_back(projected_forward_step_text(target));
  return instantiate_operation(source, target, pipeline_from_steps(steps));
}

}  // namespace meridra::crs
