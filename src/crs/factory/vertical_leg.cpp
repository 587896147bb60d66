#include "crs/factory/vertical_leg.hpp"

#include <algorithm>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {

std::optional<Crs> height_side(const Crs& crs) {
  if (crs.kind() == CrsKind::Geographic || crs.kind() == CrsKind::Vertical) return crs;
  const CompoundCrs* compound = crs.as_compound();
  if (compound == nullptr || compound->components.size() != 2) return std::nullopt;
  const Crs& horizontal = compound->components[0];
  const Crs& vertical = compound->components[1];
  if (horizontal.kind() != CrsKind::Geographic && horizontal.kind() != CrsKind::Projected) return std::nullopt;
  if (vertical.kind() != CrsKind::Vertical) return std::nullopt;
  return vertical;
}

std::optional<std::vector<std::string>> vertical_step_texts(const Crs& at, std::string_view text,
                                                            HeightChange change) {
  if (at.kind() != CrsKind::Geographic && at.kind() != CrsKind::Projected) return std::nullopt;
  std::optional<std::vector<std::string>> inner = pipeline_step_texts(text);
  if (!inner.has_value()) return std::nullopt;
  std::vector<std::string> steps{"+proj=push +v_1 +v_2"};
  // The projection's inverse gives longitudes from Greenwich; a geographic CRS counts them from its own
  // prime meridian.
  steps.push_back(at.kind() == CrsKind::Projected ? projected_inverse_step_text(at)
                                                  : geographic_step_text_of(at, true));
  // From the ellipsoidal height: the operation, then its inverse with the height it gave set aside, which
  // the way back runs as the operation at the point's own position, then the inverse where that puts the
  // point. To the ellipsoidal height, the same the other way round.
  const std::vector<std::string> back = invert_step_texts(*inner);
  auto append = [&steps](const std::vector<std::string>& more) { steps.insert(steps.end(), more.begin(), more.end()); };
  switch (change) {
    case HeightChange::Between:
      append(*inner);
      break;
    case HeightChange::FromEllipsoidal:
      append(*inner);
      append({"+proj=push +v_3"});
      append(back);
      append({"+proj=pop +v_3"});
      break;
    case HeightChange::ToEllipsoidal:
      append({"+proj=push +v_3"});
      append(back);
      append({"+proj=pop +v_3"});
      append(*inner);
      break;
  }
  steps.emplace_back("+proj=pop +v_1 +v_2");
  steps.erase(std::remove(steps.begin(), steps.end(), std::string()), steps.end());
  return steps;
}

CandidateOperation joined_record(const CandidateOperation& horizontal, const CandidateOperation& vertical,
                                 CompiledOperation op, DatabaseLookup& lookup) {
  CandidateOperation c = make_candidate_record(std::move(op), horizontal.name + " + " + vertical.name,
                                               "Compound (horizontal + vertical)");
  if (horizontal.accuracy.has_value() && vertical.accuracy.has_value()) {
    c.accuracy = *horizontal.accuracy + *vertical.accuracy;
  }
  c.grid_names = horizontal.grid_names;
  for (const std::string& n : vertical.grid_names) {
    if (std::find(c.grid_names.begin(), c.grid_names.end(), n) == c.grid_names.end()) c.grid_names.push_back(n);
  }
  if (horizontal.area_of_use.has_value()) {
    c.area_of_use = horizontal.area_of_use;
  } else if (horizontal.extent_code.has_value() && vertical.extent_code.has_value()) {
    c.area_of_use = extent_intersection(horizontal.extent_code, vertical.extent_code, lookup);
  } else {
    c.extent_code = horizontal.extent_code.has_value() ? horizontal.extent_code : vertical.extent_code;
    c.area_of_use = vertical.area_of_use;
  }
  c.ballpark = horizontal.ballpark;
  return c;
}

}  // namespace meridra::crs
