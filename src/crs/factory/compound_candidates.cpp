#include "crs/factory/compound_candidates.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/database_search.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/vertical_leg.hpp"

namespace meridra::crs::detail {
namespace {

// The height operations of a compound pair's candidates: those run before the horizontal one at the
// source's horizontal position, and those run after it at the target's; none on a side without a list.
// The horizontal candidates run between the horizontal parts, or between the geographic 3D CRSs
// `through_source` and `through_target` of their datums in their place, which carry the ellipsoidal height
// from one datum to the other.
struct HeightLegs {
  const List* before = nullptr;
  HeightChange before_change = HeightChange::Between;
  const List* after = nullptr;
  HeightChange after_change = HeightChange::Between;
  const Crs* through_source = nullptr;
  const Crs* through_target = nullptr;
};

// The steps from a horizontal part to the geographic 3D CRS of its datum (`inverse`: back): a
// projection's inverse gives longitudes from Greenwich, which the geographic CRS counts from its meridian.
std::vector<std::string> to_geographic_3d_steps(const Crs& horizontal, const Crs& three_d, bool inverse) {
  if (horizontal.kind() != CrsKind::Projected) return {};
  if (inverse) return {geographic_step_text(*three_d.as_geodetic(), true), projected_forward_step_text(horizontal)};
  return {projected_inverse_step_text(horizontal), geographic_step_text(*three_d.as_geodetic(), false)};
}

// Each combination of the legs' operations joined with each candidate between the horizontal parts, with
// `around` set about the horizontal one.
void append_joined(List& out, const Crs& source, const Crs& target, const HeightLegs& legs,
                   const StepsAround& around, const OperationOptions& options, crs::DatabaseLookup& lookup,
                   MissingGrids& missing, const Frames& frames) {
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  const std::size_t firsts = legs.before != nullptr ? legs.before->size() : 1;
  const std::size_t seconds = legs.after != nullptr ? legs.after->size() : 1;
  for (std::size_t i = 0; i < firsts; ++i) {
    for (std::size_t j = 0; j < seconds; ++j) {
      const CandidateOperation* first = legs.before != nullptr ? &(*legs.before)[i] : nullptr;
      const CandidateOperation* second = legs.after != nullptr ? &(*legs.after)[j] : nullptr;
      std::vector<std::string> before, after;
      if (first != nullptr) {
        auto steps = vertical_step_texts(hs, first->operation.text, legs.before_change);
        if (!steps.has_value()) continue;
        before = std::move(*steps);
      }
      before.insert(before.end(), around.before.begin(), around.before.end());
      if (legs.through_source != nullptr) {
        for (std::string& step : to_geographic_3d_steps(hs, *legs.through_source, false)) {
          before.push_back(std::move(step));
        }
      }
      if (legs.through_target != nullptr) after = to_geographic_3d_steps(ht, *legs.through_target, true);
      after.insert(after.end(), around.after.begin(), around.after.end());
      if (second != nullptr) {
        auto steps = vertical_step_texts(ht, second->operation.text, legs.after_change);
        if (!steps.has_value()) continue;
        after.insert(after.end(), steps->begin(), steps->end());
      }
      const Frames inner = framed_in(Frame{&source, &target, std::move(before), std::move(after)}, frames);
      const Crs& from = legs.through_source != nullptr ? *legs.through_source : hs;
      const Crs& to = legs.through_target != nullptr ? *legs.through_target : ht;
      for (CandidateOperation& h :
           framed_operations(from, to, options, &lookup, missing.names(), missing.refusals(), inner)) {
        CandidateOperation joined = std::move(h);
        for (const CandidateOperation* leg : {first, second}) {
          if (leg == nullptr) continue;
          CompiledOperation op = std::move(joined.operation);
          joined = joined_record(joined, *leg, std::move(op), lookup);
        }
        out.push_back(std::move(joined));
      }
    }
  }
}

// The geographic 3D CRS of a compound CRS's horizontal part (of its base when projected), from the
// database; none when it has none.
std::optional<Crs> horizontal_3d(const Crs& compound, crs::DatabaseLookup& lookup) {
  const Crs& horizontal = horizontal_part(compound);
  const std::optional<Crs> base = horizontal.kind() == CrsKind::Projected ? horizontal.base_crs() : horizontal;
  if (!base.has_value() || base->kind() != CrsKind::Geographic) return std::nullopt;
  const std::optional<std::string> code = crs::epsg_code(*base);
  if (!code.has_value()) return std::nullopt;
  const std::optional<std::string> three_d = base->axis_count() == 3 ? code : lookup.geographic_3d_code(*code);
  if (!three_d.has_value()) return std::nullopt;
  return lookup.crs_by_code(*three_d);
}

// The compound pair's candidates that change the height too, compiled in `frames`: each database operation
// between the two sides' heights, run at the latitude and longitude of the CRS it is stated for (a
// geographic side's own, else the source's horizontal part, or the target's beside a vertical source),
// joined with each of the horizontal parts' candidates, which set the height aside. Between a geographic
// CRS and a compound CRS on other datums, with no operation between the geographic CRS's heights and the
// compound CRS's, the heights of the compound CRS's own datum stand between: the horizontal candidates
// carry the ellipsoidal height from one datum to the other, and the operation between that datum's
// geographic 3D CRS and the compound CRS's heights runs at the compound CRS's horizontal position. None
// where the heights have no operation between them or a grid it needs is missing.
List height_changing_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup& lookup, MissingGrids& missing, const Frames& frames,
                                Compiled& compiled) {
  const std::optional<Crs> vs = height_side(source);
  const std::optional<Crs> vt = height_side(target);
  if (!vs.has_value() || !vt.has_value()) return {};
  const std::optional<std::string> s = database_code_of(*vs, lookup);
  const std::optional<std::string> t = database_code_of(*vt, lookup);
  if (!s.has_value() || !t.has_value() || *s == *t) return {};
  List verticals = database_candidates(*vs, *vt, options, lookup, s, t, missing);
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  List out;
  if (source.kind() == CrsKind::Vertical || target.kind() == CrsKind::Vertical) {
    // The horizontal values pass through: they are the compound side's, at which the height changes.
    const Crs& at = source.kind() == CrsKind::Vertical ? ht : hs;
    for (CandidateOperation& v : verticals) {
      const std::optional<std::vector<std::string>> steps =
          vertical_step_texts(at, v.operation.text, HeightChange::Between);
      if (!steps.has_value()) continue;
      auto op = prepare_operation(source, target, pipeline_from_steps(*steps));
      if (!op.ok()) continue;
      v.operation = std::move(op).value();
      compiled.add(out, single(std::move(v)), frames);
    }
    crs::sort_candidates(out, options, &lookup);
    return out;
  }
  // Toward a geographic CRS the height changes at its own position, after the horizontal operation; from
  // one, before it, at its position, as from a compound source at its horizontal part's.
  const bool geographic_target = target.kind() == CrsKind::Geographic;
  const bool geographic_source = source.kind() == CrsKind::Geographic;
  const StepsAround aside = compound_height_steps(source, target);
  if (geographic_target) {
    append_joined(out, source, target, {nullptr, {}, &verticals, HeightChange::ToEllipsoidal}, aside, options,
                  lookup, missing, frames);
  } else {
    const HeightChange change = geographic_source ? HeightChange::FromEllipsoidal : HeightChange::Between;
    append_joined(out, source, target, {&verticals, change}, aside, options, lookup, missing, frames);
  }
  if (!out.empty()) {
    crs::sort_candidates(out, options, &lookup);
    return out;
  }
  // Else through the ellipsoidal heights of the compound sides' own datums, which the horizontal candidates
  // carry from one datum to the other.
  const std::optional<Crs> own_source = geographic_source ? std::nullopt : horizontal_3d(source, lookup);
  const std::optional<Crs> own_target = geographic_target ? std::nullopt : horizontal_3d(target, lookup);
  const std::optional<std::string> geographic_code =
      geographic_source ? database_code_of(source, lookup)
                        : (geographic_target ? database_code_of(target, lookup) : std::nullopt);
  const std::optional<std::string> own_code =
      own_source.has_value() ? crs::epsg_code(*own_source)
                             : (own_target.has_value() ? crs::epsg_code(*own_target) : std::nullopt);
  // Beside a geographic CRS on the compound side's own datum, its own heights had the operations to try.
  if ((geographic_source || geographic_target) &&
      (!own_code.has_value() || !geographic_code.has_value() || !lookup.datum_code(*own_code).has_value() ||
       lookup.datum_code(*own_code) == lookup.datum_code(*geographic_code))) {
    return out;
  }
  // Each compound side needs its own datum's heights: a gravity-related height is never taken for an
  // ellipsoidal one.
  if ((!geographic_source && !own_source.has_value()) || (!geographic_target && !own_target.has_value())) {
    return out;
  }
  List firsts, seconds;
  if (own_source.has_value()) {
    firsts = database_candidates(*vs, *own_source, options, lookup, s, crs::epsg_code(*own_source), missing);
    if (firsts.empty()) return out;
  }
  if (own_target.has_value()) {
    seconds = database_candidates(*own_target, *vt, options, lookup, crs::epsg_code(*own_target), t, missing);
    if (seconds.empty()) return out;
  }
  const HeightLegs legs{own_source.has_value() ? &firsts : nullptr,
                        HeightChange::ToEllipsoidal,
                        own_target.has_value() ? &seconds : nullptr,
                        HeightChange::FromEllipsoidal,
                        own_source.has_value() ? &*own_source : nullptr,
                        own_target.has_value() ? &*own_target : nullptr};
  append_joined(out, source, target, legs, StepsAround{}, options, lookup, missing, frames);
  crs::sort_candidates(out, options, &lookup);
  return out;
}

}  // namespace

List compound_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                         crs::DatabaseLookup* lookup, MissingGrids& missing, const Frames& frames,
                         Compiled& compiled) {
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  List out;
  if (hs.kind() == CrsKind::Compound || ht.kind() == CrsKind::Compound) {
    compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
    return out;
  }
  if (lookup != nullptr) {
    out = height_changing_candidates(source, target, options, *lookup, missing, frames, compiled);
    if (!out.empty()) return out;
  }
  // The horizontal candidates come compiled in their compound form.
  StepsAround height = compound_height_steps(source, target);
  const Frames inner = framed_in(Frame{&source, &target, std::move(height.before), std::move(height.after)}, frames);
  for (CandidateOperation& h :
       framed_operations(hs, ht, options, lookup, missing.names(), missing.refusals(), inner)) {
    CompiledOperation op = std::move(h.operation);
    out.push_back(compound_ballpark_record(h, std::move(op)));
  }
  crs::sort_candidates(out, options, lookup);
  if (out.empty()) compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
  return out;
}

}  // namespace meridra::crs::detail
