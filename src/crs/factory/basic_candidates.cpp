/*
 * Builds single candidate operations for a pair of CRSs, from one database record, from the CRS
 * definitions, or around an existing horizontal candidate. A builder writes pipeline text, has it
 * checked and wrapped with the two CRSs by prepare, then fills in a record begun by
 * make_candidate_record; an empty optional means the pair or the text could not be used.
 * Operations that come through prepare are still uncompiled, so a caller must run compile_prepared
 * or accept a compile at each use. The functions share no state, and ranking and dropping
 * candidates is left to the callers.
 */
#include "crs/factory/basic_candidates.hpp"

#include <algorithm>
#include <cstdint>

#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"

namespace meridra::crs {
namespace {

// Prepared only: create_operations compiles the candidates it keeps.
std::optional<CompiledOperation> prepare(const Crs& source, const Crs& target, std::string text) {
  // Only the keyword and parameter texts of the two CRSs are checked here. An error in the
  // pipeline text itself shows later, in compile_prepared, so a candidate returned from here can
  // still fail to compile.
  auto op = prepare_operation(source, target, std::move(text));
  if (!op.ok()) return std::nullopt;
  return std::move(op).value();
}

}  // namespace

namespace {

// A conversion is exact (accuracy 0) unless a datum shift takes part.
std::optional<CandidateOperation> conversion_candidate(const Crs& source, const Crs& target,
                                                       const std::vector<std::string>& steps, bool shifted,
                                                       const std::string& method) {
  auto op = prepare(source, target, pipeline_from_steps(steps));
  if (!op.has_value()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(*op), method + " conversion", method);
  // A shifted conversion keeps its accuracy empty, which means unknown and must not be read as 0.
  if (!shifted) c.accuracy = 0.0;
  return c;
}

}  // namespace

CandidateOperation make_candidate_record(CompiledOperation op, std::string name, std::string method) {
  // The values are positional, in the order the fields are declared: accuracy, operation, name,
  // steps, grid_names, method. Moving one of those fields means changing this line; the later
  // fields keep their defaults.
  CandidateOperation c{std::nullopt, std::move(op), std::move(name), {}, {}, std::move(method)};
  return c;
}

namespace {

std::optional<CandidateOperation> ballpark_of(engine::OpResult<CompiledOperation> op) {
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(),
                                               "Ballpark geographic offset via WGS 84 geocentric hub",
                                               "Ballpark geocentric hub");
  // The accuracy stays empty beside this flag. When accuracies are summed for compound candidates,
  // accuracy_of skips such a part, whereas an unflagged part without accuracy makes the whole sum
  // unknown.
  c.ballpark = true;
  return c;
}

}  // namespace

std::optional<CandidateOperation> ballpark_hub_candidate(const Crs& source, const Crs& target) {
  return ballpark_of(crs_to_crs_pipeline(source, target));
}

std::optional<CandidateOperation> prepared_ballpark_hub_candidate(const Crs& source, const Crs& target) {
  return ballpark_of(crs_to_crs_prepared(source, target));
}

std::optional<CandidateOperation> grid_shift_candidate(const Crs& source, const Crs& target,
                                                       const crs::DbGridTransformation& record, bool inverse) {
  // The record's text runs in the record's own direction, so it is inverted when the record leads
  // from target to source.
  std::string text = inverse ? invert_step_text(record.proj_string) : record.proj_string;
  auto op = prepare(source, target, std::move(text));
  if (!op.has_value()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(*op), inverse ? kInverseName + record.name : record.name,
                                               "Grid-based shift");
  c.accuracy = record.accuracy;
  c.grid_names = record.grids;
  c.extent_code = record.extent_code;
  // Set to false as well as true: an empty value would say that the candidate is not one record's.
  c.against_record = inverse;
  return c;
}

std::optional<CandidateOperation> other_transformation_candidate(const Crs& source, const Crs& target,
                                                                 const crs::DbOtherTransformation& record,
                                                                 bool inverse) {
  // An empty text would leave a step with no operation in it, which prepare does not notice.
  if (record.proj_string.empty()) return std::nullopt;
  // The record's text becomes the body of one step, so a record "+proj=helmert +x=10" run inverse
  // gives "+proj=pipeline +step +inv +proj=helmert +x=10".
  std::string text = (inverse ? "+proj=pipeline +step +inv " : "+proj=pipeline +step ") + record.proj_string;
  auto op = prepare(source, target, std::move(text));
  if (!op.has_value()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(*op), record.name, record.method_name);
  c.accuracy = record.accuracy;
  c.grid_names = record.grids;
  c.extent_code = record.extent_code;
  c.against_record = inverse;
  return c;
}

StepsAround compound_height_steps(const Crs& source, const Crs& target) {
  // The height is saved around the horizontal operation and restored after it. Toward or from geocentric
  // coordinates there is nothing to restore it into: the horizontal operation itself takes the height as
  // the ellipsoidal one into X, Y, Z (or gives it back), which is the ballpark vertical part there.
  const bool geocentric_side =
      source.leading().kind() == CrsKind::Geocentric || target.leading().kind() == CrsKind::Geocentric;
  if (geocentric_side) return {};
  // A height of 50 that the horizontal operation turns into 93 comes out as 50 again. Run inverse,
  // the pop saves and the push restores, so the two must stay a pair.
  return {{"+proj=push +v_3"}, {"+proj=pop +v_3"}};
}

std::optional<CandidateOperation> compound_ballpark_candidate(const Crs& source, const Crs& target,
                                                              const CandidateOperation& horizontal) {
  const StepsAround around = compound_height_steps(source, target);
  // Only the text of the horizontal candidate is used, so it may itself be uncompiled.
  auto op = prepare(source, target, pipeline_around(around.before, horizontal.operation.text, around.after));
  if (!op.has_value()) return std::nullopt;
  return compound_ballpark_record(horizontal, std::move(*op));
}

CandidateOperation compound_ballpark_record(const CandidateOperation& horizontal, CompiledOperation op) {
  CandidateOperation c = make_candidate_record(std::move(op), horizontal.name + " + ballpark vertical transformation",
                                               "Compound (horizontal + ballpark vertical)");
  // The figure covers the horizontal part alone; the uncertainty of the height is told by the
  // ballpark flag.
  c.accuracy = horizontal.accuracy;
  c.grid_names = horizontal.grid_names;
  c.extent_code = horizontal.extent_code;
  c.area_of_use = horizontal.area_of_use;
  c.ballpark = true;
  // Every such candidate is a ballpark for its heights, so the flag no longer tells a horizontal ballpark:
  // that one becomes a fallback, and a superseded horizontal record keeps its generation, so that each
  // gives way where it would between the horizontal parts alone.
  c.fallback = std::max<std::uint8_t>(horizontal.fallback, horizontal.ballpark ? 1 : 0);
  c.superseded = horizontal.superseded;
  c.superseded_elsewhere = horizontal.superseded_elsewhere;
  c.recorded = horizontal.recorded;
  c.compiled_when_chosen = horizontal.compiled_when_chosen;
  // Copies the shared pointer to the legs together with the two indices, which mean something only
  // against those lists.
  c.hub_route = horizontal.hub_route;
  return c;
}

std::optional<CandidateOperation> geographic_to_geocentric_candidate(const Crs& source, const Crs& target) {
  const GeodeticCrs* bs = source.geodetic_base();
  const GeodeticCrs* bt = target.geodetic_base();
  if (bs == nullptr || bt == nullptr) return std::nullopt;
  // The projection is undone first, because the geographic step works on longitude and latitude.
  std::vector<std::string> steps = {projected_inverse_step_text(source), geographic_step_text_of(source, true)};
  if (shifts_by_grids(bs->datum, bt->datum)) {
    // The flag after each datum is true on the geocentric side, here the target. The grid route
    // stands in place of both the cart step and the datum shift steps below.
    const std::vector<std::string> route = grid_route_steps(bs->datum, false, bt->datum, true);
    steps.insert(steps.end(), route.begin(), route.end());
    return conversion_candidate(source, target, steps, true, "Geographic to geocentric");
  }
  DatumShiftSteps shift = datum_shift_steps(bs->datum, bt->datum);
  // The shift steps follow the cart step because they work on X, Y, Z, and the conversion uses the
  // source's ellipsoid since the point is still on the source's datum.
  steps.push_back(cart_step_text(source));
  steps.insert(steps.end(), shift.steps.begin(), shift.steps.end());
  return conversion_candidate(source, target, steps, shift.applies, "Geographic to geocentric");
}

std::optional<CandidateOperation> geocentric_to_geographic_candidate(const Crs& source, const Crs& target) {
  const GeodeticCrs* bs = source.geodetic_base();
  const GeodeticCrs* bt = target.geodetic_base();
  if (bs == nullptr || bt == nullptr) return std::nullopt;
  const bool grids = shifts_by_grids(bs->datum, bt->datum);
  DatumShiftSteps shift = datum_shift_steps(bs->datum, bt->datum);
  // Here the source is the geocentric side, so the flags are the other way round, and without
  // grids the shift runs first, on the X, Y, Z as given.
  std::vector<std::string> steps = grids ? grid_route_steps(bs->datum, true, bt->datum, false) : shift.steps;
  // The ellipsoid has to be that of the datum the point is on by now: the target's after a shift,
  // still the source's when none applies.
  if (!grids) steps.push_back("+proj=cart " + ellipsoid_step_text(shift.applies ? bt->datum : bs->datum) + " +inv");
  steps.push_back(geographic_step_text_of(target, false));
  steps.push_back(projected_forward_step_text(target));
  // Either kind of shift leaves the accuracy unknown; with neither, the conversion counts as
  // exact.
  return conversion_candidate(source, target, steps, grids || shift.applies, "Geocentric to geographic");
}

}  // namespace meridra::crs
