#include "crs/factory/vertical_leg.hpp"

#include <algorithm>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/superseded_generations.hpp"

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

bool one_vertical_datum(const std::string& a, const std::string& b, DatabaseLookup& lookup) {
  if (a == b) return true;
  const std::vector<std::string> twins = lookup.vertical_twins(a);
  return std::find(twins.begin(), twins.end(), b) != twins.end();
}

std::vector<std::string> height_where_path_leads(const std::vector<std::string>& path,
                                                const std::vector<std::string>& body) {
  std::vector<std::string> steps = path;
  steps.insert(steps.end(), body.begin(), body.end());
  // The way back serves the inverse alone: forward, the caller gives the horizontal values back itself.
  std::vector<std::string> back{"+proj=push +v_3"};
  for (std::string& step : invert_step_texts(body)) back.push_back(std::move(step));
  for (std::string& step : invert_step_texts(path)) back.push_back(std::move(step));
  back.emplace_back("+proj=pop +v_3");
  for (std::string& step : back) {
    if (!step.empty()) steps.push_back(std::move(step) + " +omit_fwd");
  }
  return steps;
}

std::optional<std::vector<std::string>> vertical_step_texts(const Crs& at, std::string_view text,
                                                            HeightChange change) {
  if (at.kind() != CrsKind::Geographic && at.kind() != CrsKind::Projected) return std::nullopt;
  std::optional<std::vector<std::string>> inner = pipeline_step_texts(text);
  if (!inner.has_value()) return std::nullopt;
  // To longitude and latitude from Greenwich in radians: the projection's inverse gives them, a
  // geographic CRS counts its longitudes from its own prime meridian. These steps run forward in both
  // directions of the pipeline: run inverse, the pipeline meets their inverse first, so they stand twice,
  // once each way, around the height operation.
  std::vector<std::string> to_position{at.kind() == CrsKind::Projected ? projected_inverse_step_text(at)
                                                                       : geographic_step_text_of(at, true)};
  if (to_position.front().empty()) to_position.clear();
  std::vector<std::string> steps{"+proj=push +v_1 +v_2"};
  auto append = [&steps](const std::vector<std::string>& more) { steps.insert(steps.end(), more.begin(), more.end()); };
  switch (change) {
    case HeightChange::Between:
      append(to_position);
      append(*inner);
      append(invert_step_texts(to_position));
      break;
    // From the ellipsoidal height: the operation, then its inverse with the height it gave set aside, which
    // the way back runs as the operation at the point's own position, then the inverse where that puts the
    // point. To the ellipsoidal height, the same the other way round.
    case HeightChange::FromEllipsoidal:
      append(height_where_path_leads(to_position, *inner));
      break;
    case HeightChange::ToEllipsoidal:
      append(invert_step_texts(height_where_path_leads(to_position, invert_step_texts(*inner))));
      break;
  }
  steps.emplace_back("+proj=pop +v_1 +v_2");
  steps.erase(std::remove(steps.begin(), steps.end(), std::string()), steps.end());
  return steps;
}

std::optional<std::string> area_name(const CandidateOperation& c, DatabaseLookup& lookup) {
  if (c.area_of_use.has_value() && c.area_of_use->area.has_value()) return c.area_of_use->area;
  if (c.extent_code.has_value()) return lookup.extent_name(*c.extent_code);
  return std::nullopt;
}

CandidateOperation joined_record(const CandidateOperation& horizontal, const CandidateOperation& vertical,
                                 CompiledOperation op, DatabaseLookup& lookup) {
  CandidateOperation c = make_candidate_record(std::move(op), horizontal.name + kJoinedNames + vertical.name,
                                               "Compound (horizontal + vertical)");
  if (horizontal.accuracy.has_value() && vertical.accuracy.has_value()) {
    c.accuracy = *horizontal.accuracy + *vertical.accuracy;
  }
  c.grid_names = horizontal.grid_names;
  for (const std::string& n : vertical.grid_names) {
    if (std::find(c.grid_names.begin(), c.grid_names.end(), n) == c.grid_names.end()) c.grid_names.push_back(n);
  }
  // Where both hold: the same area whichever way the pair is searched, so that a transformer and the one
  // the other way choose alike.
  c.area_of_use = box_intersection(candidate_box(horizontal, &lookup), candidate_box(vertical, &lookup));
  // Named as the smaller of the two areas that has a name, the nearer to the common one: where no
  // candidate holds a point, the user is told where the records hold.
  if (c.area_of_use.has_value()) {
    const std::optional<GeoBox> a = candidate_box(horizontal, &lookup), b = candidate_box(vertical, &lookup);
    const bool vertical_first = !a.has_value() || (b.has_value() && box_area(*b) <= box_area(*a));
    const CandidateOperation* order[] = {vertical_first ? &vertical : &horizontal,
                                         vertical_first ? &horizontal : &vertical};
    for (const CandidateOperation* part : order) {
      c.area_of_use->area = area_name(*part, lookup);
      if (c.area_of_use->area.has_value()) break;
    }
  }
  c.ballpark = horizontal.ballpark;
  add_marks(c, marks_of(horizontal));
  add_marks(c, marks_of(vertical));
  c.recorded = horizontal.recorded && vertical.recorded;
  c.hub_route = horizontal.hub_route;
  return c;
}

}  // namespace meridra::crs
