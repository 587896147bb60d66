/*
 * Builds candidate operations that go through WGS 84 when one CRS of a pair states its own shift
 * to it and the other is known by a database code. hub_parameters decides which side is which, and
 * wgs84_hub_candidates then joins the stated shift to the coded side's database records, first the
 * single Helmert records, then the routes of several steps. Each join becomes a list of step
 * texts, then one pipeline text, then a prepared operation carrying the accuracy, extent and
 * supersession marks of its record. The list is returned in lookup order, unranked.
 */
#include <algorithm>
#include <cmath>

#include "common/numbers.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/superseded_generations.hpp"
#include "engine/core/angles.hpp"

namespace meridra::crs {
namespace {

using engine::kRadToDeg;

}  // namespace

// A code decides alone: a coded CRS on another datum yields none even if its definition carries
// shift parameters, which leaves it to be served by database records. Only a CRS without a code is
// read for its own parameters.
std::optional<Towgs84> hub_parameters(const Crs& crs, const std::optional<std::string>& code,
                                      crs::DatabaseLookup& lookup) {
  if (code.has_value()) {
    auto datum = lookup.datum_code(*code);
    if (datum.has_value() && *datum == "6326") return Towgs84{};  // seven zeros, null shift
    return std::nullopt;
  }
  const GeodeticCrs* g = crs.geodetic_base();
  // A datum shifted by grid files meets WGS 84 in longitude and latitude, not by a Helmert step.
  if (g == nullptr || g->datum.nadgrids.has_value()) return std::nullopt;
  return g->datum.towgs84;
}

std::vector<CandidateOperation> wgs84_hub_candidates(const Crs& source, const Crs& target, crs::DatabaseLookup& lookup,
                                                     const std::optional<std::string>& source_code,
                                                     const std::optional<std::string>& target_code,
                                                     const SupersededSet& superseded,
                                                     const CodeSet& used_codes, bool exact_way_back) {
  std::vector<CandidateOperation> out;
  const auto source_hub = hub_parameters(source, source_code, lookup);
  const auto target_hub = hub_parameters(target, target_code, lookup);
  bool source_coded;
  // Exactly one side must have hub parameters and the other a code. Two sides with parameters, or
  // two without, give an empty list.
  if (!source_hub.has_value() && target_hub.has_value() && source_code.has_value()) {
    source_coded = true;
  } else if (source_hub.has_value() && !target_hub.has_value() && target_code.has_value()) {
    source_coded = false;
  } else {
    return out;
  }
  // The branches above guarantee that both optionals read here hold a value.
  const std::string& code = source_coded ? *source_code : *target_code;
  const Towgs84& hub = source_coded ? *target_hub : *source_hub;
  const bool keep = keeps_height_2d(source, target);
  // The hub shift runs towards WGS 84 on the source side and away from it on the target side,
  // hence inverted when the source is the coded one.
  const std::string hub_step = helmert_step_text(hub, source_coded);

  // Each record and route ranks as the coded CRS's own search to WGS 84 ranks it (the ranking of its
  // records to WGS 84 that every route through WGS 84 keeps): a record, or a concatenated operation, between
  // the datum and WGS 84, marked by its own supersession; a route this search joins of a longitude rotation
  // and a record, by both of theirs. A record stated from WGS 84 runs backwards to it.
  for (const crs::DbHelmertStep& step : lookup.helmert_to_wgs84(code)) {
    const crs::DbHelmert& record = step.helmert;
    if (used_codes.count(record.code)) continue;
    // For a coded source the route runs datum to WGS 84, so a reversed record is run backwards;
    // for a coded target the route runs the other way, so a record that is not reversed is.
    const bool against = source_coded == step.reversed;  // the route runs the record from its target
    const std::string first = source_coded ? helmert_record_step_text(record, against) : hub_step;
    const std::string second = source_coded ? hub_step : helmert_record_step_text(record, against);
    std::vector<std::string> shift{cart_step_text(source), first, second, cart_inverse_step_text(target)};
    // Only the steps from cart to inverse cart are wrapped, so the height is set aside and
    // restored while coordinates are geographic, inside the projection and axis steps.
    if (keep) shift = height_kept_steps(shift, against, exact_way_back);
    std::vector<std::string> steps{projected_inverse_step_text(source), geographic_step_text_of(source, true)};
    steps.insert(steps.end(), shift.begin(), shift.end());
    steps.push_back(geographic_step_text_of(target, false));
    steps.push_back(projected_forward_step_text(target));
    std::string text = pipeline_from_steps(steps);
    auto op = prepare_operation(source, target, std::move(text));
    // A record whose pipeline cannot be prepared is dropped without failing the search.
    if (!op.ok()) continue;
    CandidateOperation c = make_candidate_record(
        std::move(op).value(), (against ? kInverseName : "") + record.name + (source_coded ? kToHubName : ""),
        helmert_method(record));
    c.accuracy = record.accuracy;
    c.extent_code = record.extent_code;
    c.against_record = against;
    add_marks(c, marks_in(superseded, {"helmert_transformation", record.code}));
    c.recorded = true;
    c.compiled_when_chosen = true;
    out.push_back(std::move(c));
  }

  const Crs& coded = source_coded ? source : target;
  const GeodeticCrs* coded_base = coded.geodetic_base();
  const double w = coded_base == nullptr ? 0.0 : coded_base->datum.prime_meridian.longitude * kRadToDeg;
  for (const crs::DbHelmertRoute& record : lookup.helmert_routes_to_wgs84(code)) {
    if (used_codes.count(record.code)) continue;
    bool skip = false;
    for (const auto& step : record.steps) {
      // One used Helmert step rules out the whole route, even if its own code is unused.
      if (step.first == "helmert_transformation" && used_codes.count(step.second)) skip = true;
    }
    if (skip) continue;
    const double W = record.longitude_rotation;
    std::string offset;
    // Written negated so that a NaN difference also gets an offset step. When the meridians agree
    // the text stays empty, and pipeline_from_steps leaves it out.
    if (!(std::fabs(W - w) < 1e-13)) {
      // Degrees become arc seconds, with the sign turned for a coded target: W = 2.5 and w = 0
      // give +dlon=9000 from the source and -9000 towards the target.
      offset = "+proj=geogoffset +dlat=0 +dlon=" + common::format_shortest((W - w) * (source_coded ? 3600.0 : -3600.0));
    }
    HelmertChain chain;
    for (const crs::DbHelmertStep& s : record.helmert_steps) chain.emplace_back(s.helmert, s.reversed);
    std::vector<std::string> step_texts =
        source_coded ? helmert_chain_texts(chain) : helmert_chain_texts_reversed(chain);
    std::vector<std::string> pieces = {projected_inverse_step_text(source), geographic_step_text_of(source, true)};
    // The offset sits next to the coded CRS's geographic step, before the shift for a source and
    // after it for a target, so the two directions mirror each other.
    if (source_coded) pieces.push_back(offset);
    std::vector<std::string> shift{cart_step_text(source)};
    if (!source_coded) shift.push_back(hub_step);
    shift.insert(shift.end(), step_texts.begin(), step_texts.end());
    if (source_coded) shift.push_back(hub_step);
    shift.push_back(cart_inverse_step_text(target));
    if (keep) shift = height_kept_steps(shift, !source_coded, exact_way_back);
    pieces.insert(pieces.end(), shift.begin(), shift.end());
    pieces.push_back(geographic_step_text_of(target, false));
    if (!source_coded) pieces.push_back(offset);
    pieces.push_back(projected_forward_step_text(target));
    auto op = prepare_operation(source, target, pipeline_from_steps(pieces));
    if (!op.ok()) continue;
    CandidateOperation c = make_candidate_record(
        std::move(op).value(), source_coded ? record.name : kInverseName + record.name, "Concatenated");
    c.accuracy = record.accuracy;
    c.extent_code = record.extent_code;
    // Routes are listed towards WGS 84, so a coded target runs them backwards.
    c.against_record = !source_coded;
    if (record.table == "concatenated_operation") {
      c.recorded = true;
      add_marks(c, marks_in(superseded, {record.table, record.code}));
    } else {
      // A joined route gathers the marks of every step, so one superseded part marks the whole.
      for (const auto& step : record.steps) add_marks(c, marks_in(superseded, step));
    }
    c.compiled_when_chosen = true;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace meridra::crs
