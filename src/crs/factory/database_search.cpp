#include "crs/factory/database_search.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/numbers.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/geo_box.hpp"
#include "crs/superseded_generations.hpp"
#include "engine/core/angles.hpp"

namespace meridra::crs::detail {
namespace {

bool geographic_2d(const Crs& c) { return c.kind() == CrsKind::Geographic && c.axis_count() == 2; }

// The code whose database operations a CRS's side of the pair uses: a geographic 2D CRS paired with a
// vertical CRS borrows those of the geographic 3D CRS on its datum, since heights are transformed from
// ellipsoidal heights, which the 2D CRS carries only as its third ordinate.
std::optional<std::string> operations_code(const Crs& side, const Crs& other, const std::optional<std::string>& code,
                                           crs::DatabaseLookup& lookup) {
  if (!code.has_value() || other.kind() != CrsKind::Vertical || !geographic_2d(side)) return code;
  if (auto three_d = lookup.geographic_3d_code(*code)) return three_d;
  return code;
}

bool passes_filter(const CandidateOperation& c, const OperationOptions& options, crs::DatabaseLookup& lookup) {
  if (options.max_accuracy.has_value() && c.accuracy.has_value() && *c.accuracy > *options.max_accuracy) return false;
  if (!options.area_of_interest.has_value() || !c.extent_code.has_value()) return true;
  auto e = lookup.extent_bbox(*c.extent_code);
  if (!e.has_value()) return true;
  return boxes_overlap(*e, *options.area_of_interest);
}

// The candidates between `source` and `target` with steps run before and after each, prepared: a
// candidate whose wrapped text does not compile is dropped when create_operations compiles them.
List wrapped_in(const Crs& source, const Crs& target, const std::vector<std::string>& before,
                const std::vector<std::string>& after, List candidates) {
  List out;
  for (CandidateOperation& c : candidates) {
    auto op = prepare_operation(source, target, pipeline_around(before, c.operation.text, after));
    if (!op.ok()) continue;
    c.operation = std::move(op).value();
    out.push_back(std::move(c));
  }
  return out;
}

// The base geographic CRS whose stored operations a projected side of the pair takes: the dataset records a
// datum's shifts (Helmert, grid, offset and concatenated operations, in either direction) between geographic
// CRSs only. None for any other side, when the CRS or its base has no EPSG code, and beside a CRS of another
// kind than geographic or projected (a height beside a projected CRS keeps the projected coordinates).
std::optional<Crs> searched_base(const Crs& side, const std::optional<std::string>& code, const Crs& other) {
  if (!code.has_value() || side.kind() != CrsKind::Projected) return std::nullopt;
  if (other.kind() != CrsKind::Geographic && other.kind() != CrsKind::Projected) return std::nullopt;
  std::optional<Crs> base = side.base_crs();
  if (!base.has_value() || !crs::epsg_code(*base).has_value()) return std::nullopt;
  return base;
}

// The candidates between the bases, run from and to the projected sides that stood in for them: the
// projection's inverse gives longitudes from Greenwich, which the base's own steps take from its meridian.
List framed_by_projections(const Crs& source, const Crs& target, const std::optional<Crs>& source_base,
                           const std::optional<Crs>& target_base, List between_bases) {
  std::vector<std::string> before, after;
  if (source_base.has_value()) {
    before = {projected_inverse_step_text(source), geographic_step_text(*source_base->as_geodetic(), false)};
  }
  if (target_base.has_value()) {
    after = {geographic_step_text(*target_base->as_geodetic(), true), projected_forward_step_text(target)};
  }
  return wrapped_in(source, target, before, after, std::move(between_bases));
}

// What one database search between two CRSs keeps: the options, the lookup, the grids that held records
// back and the superseded operations (read once, when first wanted).
class Search {
 public:
  Search(const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing)
      : options(options), lookup(lookup), missing(missing) {}
  const SupersededSet& superseded() {
    if (!superseded_) {
      superseded_ = options.discard_superseded ? lookup.superseded_set() : std::make_shared<const SupersededSet>();
    }
    return *superseded_;
  }
  // The record's marks, generation 0 for a current one: superseded by any record of its datums, of
  // another kind or between their other CRSs, it is superseded; by records between other datums alone, it
  // is marked so.
  SupersededMarks marks(const char* table, const std::string& code) { return marks_in(superseded(), {table, code}); }

  const OperationOptions& options;
  crs::DatabaseLookup& lookup;
  MissingGrids& missing;

 private:
  std::shared_ptr<const SupersededSet> superseded_;
};

// The candidate of a record between the two datums, marked so, and with the record's marks where the
// dataset marks it as superseded.
std::optional<CandidateOperation> recorded(std::optional<CandidateOperation> c, SupersededMarks marks) {
  if (!c.has_value()) return c;
  add_marks(*c, marks);
  c->recorded = true;
  return c;
}

bool holds_none(const crs::DbOperationsBetween& records) {
  return records.helmert.empty() && records.grid.empty() && records.concatenated.empty() && records.other.empty();
}

// Which sides may still start with a longitude rotation to another CRS (a rotated side is not rotated again).
struct Rotations {
  bool source = true, target = true;
};

List search_between(const Crs& source, const Crs& target, const std::optional<std::string>& s,
                    const std::optional<std::string>& t, Search& search, Rotations rotations);

// The records between the two CRSs' codes, and between the other CRSs of their datums (geographic 2D and
// 3D, geocentric), which EPSG records a datum's shifts between as it sees fit: ITRF2014 to ETRF2000
// between the geocentric CRSs only, Lao 1993's between the geographic 2D CRSs only. A record between twins
// runs from and to the CRSs asked for, on their datums' ellipsoids.
void append_recorded(const Crs& source, const Crs& target, const std::string& s, const std::string& t,
                     bool across_datums, Search& search, CodeSet& used_codes,
                     const std::function<void(std::optional<CandidateOperation>)>& keep) {
  crs::DatabaseLookup& lookup = search.lookup;
  const bool vertical = source.kind() == CrsKind::Vertical || target.kind() == CrsKind::Vertical;
  // Beside heights a geographic CRS carries the ellipsoidal heights of its datum, whichever of the datum's
  // CRSs a record is stated from: RGNC15's model is recorded from its longitude-first CRS alone, and its
  // latitude-first twin reached NGNC08 heights through another datum's model.
  const auto codes_of = [&](const Crs& side, const std::string& code) {
    const bool beside_heights = vertical && side.kind() == CrsKind::Geographic;
    return across_datums || beside_heights ? lookup.datum_twins(code) : std::vector<std::string>{code};
  };
  std::vector<std::string> sources = codes_of(source, s);
  std::vector<std::string> targets = codes_of(target, t);
  crs::DbOperationsBetween forward = lookup.operations_between(sources, targets);
  crs::DbOperationsBetween backward = lookup.operations_between(targets, sources);
  // A vertical CRS that no record joins takes the records of the vertical CRSs on its datum, which differ
  // from it in the unit or direction of their axis alone (EPSG records NAVD88's geoid models for its
  // heights in metres, not for those in feet).
  if (vertical && holds_none(forward) && holds_none(backward)) {
    if (source.kind() == CrsKind::Vertical) sources = lookup.vertical_twins(s);
    if (target.kind() == CrsKind::Vertical) targets = lookup.vertical_twins(t);
    forward = lookup.operations_between(sources, targets);
    backward = lookup.operations_between(targets, sources);
  }
  // Between a geographic CRS and heights, the grid records to the compound CRSs of a geographic 2D CRS on
  // its datum and these heights change the height alone, as a record to the heights would: EPSG records
  // some geoid models only so (Slovakia's, Ibiza's, the latest of Greenland's depths). One whose grids a
  // record to the heights already reads adds nothing.
  if (vertical) {
    const bool heights_first = source.kind() == CrsKind::Vertical;
    if ((heights_first ? target : source).kind() == CrsKind::Geographic) {
      const std::vector<std::string> compounds = lookup.compounds_of_heights(heights_first ? s : t,
                                                                             heights_first ? t : s);
      if (!compounds.empty()) {
        const std::vector<std::string>& geographic = heights_first ? targets : sources;
        const auto add_new = [&](std::vector<crs::DbGridTransformation>& to, crs::DbOperationsBetween more) {
          for (crs::DbGridTransformation& r : more.grid) {
            const auto same_grids = [&](const crs::DbGridTransformation& known) { return known.grids == r.grids; };
            if (std::none_of(forward.grid.begin(), forward.grid.end(), same_grids) &&
                std::none_of(backward.grid.begin(), backward.grid.end(), same_grids)) {
              to.push_back(std::move(r));
            }
          }
        };
        add_new(heights_first ? backward.grid : forward.grid, lookup.operations_between(geographic, compounds));
      }
    }
  }
  // A superseded record is a candidate as any other, marked with its generation: it gives way, point by
  // point, to the records between the two datums of a lower generation (current ones, or ones superseded
  // nearer to a current one) whose areas hold the point, and serves where none does (Aratu to WGS 84 (1)
  // west of the areas of the records that succeed it), before the ballpark.
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).helmert) {
      used_codes.insert(r.code);
      keep(recorded(helmert_candidate(source, target, r, inverse, search.options.exact_way_back),
                    search.marks("helmert_transformation", r.code)));
    }
  }
  const auto runs_quietly = [&](const std::vector<std::string>& grids, const std::string& text) {
    return search.options.allow_missing_grids || grid_files_found(grids, text);
  };
  // A superseded record whose grid is missing, or whose method cannot be run, is passed over without a
  // word: the records that succeed it are the ones to name. Between heights, which have no ballpark to
  // fall back on, it is named too where no current grid record between the same CRSs can run.
  bool current_runs = false;
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).grid) {
      current_runs = current_runs || (search.marks("grid_transformation", r.code).generation == 0 &&
                                      r.refusal.empty() && runs_quietly(r.grids, r.proj_string));
    }
  }
  const bool superseded_named = vertical && !current_runs;
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).grid) {
      const SupersededMarks marks = search.marks("grid_transformation", r.code);
      const bool runs = r.refusal.empty() && runs_quietly(r.grids, r.proj_string);
      if (marks.generation && !runs && !superseded_named) continue;
      if (!r.refusal.empty()) {
        search.missing.refuse(r);
        continue;
      }
      if (!grids_available(r.grids, search.options, search.missing, r.name, r.proj_string, r.extent_code)) continue;
      keep(recorded(grid_shift_candidate(source, target, r, inverse), marks));
    }
  }
  for (const auto& r : forward.concatenated) {
    const SupersededMarks marks = search.marks("concatenated_operation", r.code);
    std::optional<CandidateOperation> c =
        concatenated_candidate(source, target, r, lookup, 0, search.options.exact_way_back);
    if (!c.has_value() && !marks.generation) search.missing.keep_unbuilt(r);
    if (c.has_value()) used_codes.insert(r.code);
    keep(recorded(std::move(c), marks));
  }
  // One recorded the other way runs backwards, as its steps do: without it the way back from WGS 84 to
  // a CRS whose only shift is concatenated (Garoua, Kousseri) took the ballpark, some 100 m off.
  for (const auto& r : backward.concatenated) {
    const SupersededMarks marks = search.marks("concatenated_operation", r.code);
    std::optional<CandidateOperation> c =
        concatenated_candidate(target, source, r, lookup, 0, search.options.exact_way_back);
    if (!c.has_value() && !marks.generation) search.missing.keep_unbuilt(r);
    if (c.has_value()) used_codes.insert(r.code);
    keep(recorded(c.has_value() ? invert_candidate(*c) : std::nullopt, marks));
  }
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).other) {
      const SupersededMarks marks = search.marks("other_transformation", r.code);
      if (marks.generation && !runs_quietly(r.grids, r.proj_string)) continue;
      if (!grids_available(r.grids, search.options, search.missing, r.name, r.proj_string, r.extent_code)) continue;
      keep(recorded(other_transformation_candidate(source, target, r, inverse), marks));
    }
  }
}

double meridian_degrees(const Crs& crs) {
  const GeodeticCrs* g = crs.geodetic_base();
  return g == nullptr ? 0.0 : g->datum.prime_meridian.longitude * engine::kRadToDeg;
}

// The step that turns longitudes from Greenwich of `from` into those of `to`, where `to`'s longitudes are
// `from`'s plus the rotation's angle: from Greenwich, a longitude of `from` is its own plus its meridian,
// and one of `to` its own plus `to`'s meridian. Empty when nothing is left to turn.
std::string rotation_step_text(const Crs& from, const Crs& to, double angle) {
  const double turn = angle + meridian_degrees(to) - meridian_degrees(from);
  if (std::fabs(turn) < 1e-13) return {};
  return "+proj=geogoffset +dlat=0 +dlon=" + common::format_shortest(turn * 3600.0);
}

// The routes that start (or end) with a longitude rotation from the source's (target's) datum to another
// datum, then take that CRS's candidates: Monte Mario (Rome) to WGS 84 is the rotation to Monte Mario and
// then Monte Mario's shift that holds the point, Tokyo 1892 to WGS 84 the rotation to Tokyo and Tokyo's.
void append_rotated(const Crs& source, const Crs& target, const std::optional<std::string>& s,
                    const std::optional<std::string>& t, const std::optional<std::string>& ds,
                    const std::optional<std::string>& dt, Search& search, Rotations rotations,
                    const std::function<void(std::optional<CandidateOperation>)>& keep) {
  crs::DatabaseLookup& lookup = search.lookup;
  for (bool on_source : {true, false}) {
    const std::optional<std::string>& code = on_source ? s : t;
    if (!code.has_value() || !(on_source ? rotations.source : rotations.target)) continue;
    const Crs& side = on_source ? source : target;
    if (side.kind() != CrsKind::Geographic) continue;
    for (const crs::DbLongitudeRotation& r : lookup.longitude_rotations(*code)) {
      const SupersededMarks marks = search.marks("other_transformation", r.code);
      // A rotation to the other side's datum is a record between the two, met as such.
      const std::optional<std::string> datum = lookup.datum_code(r.target_crs_code);
      if (!datum.has_value() || datum == ds || datum == dt) continue;
      const std::optional<Crs> turned = crs_by_code_or_builtin(lookup, r.target_crs_code);
      if (!turned.has_value() || turned->kind() != CrsKind::Geographic) continue;
      Rotations inner = rotations;
      (on_source ? inner.source : inner.target) = false;
      List found = on_source ? search_between(*turned, target, r.target_crs_code, t, search, inner)
                             : search_between(source, *turned, s, r.target_crs_code, search, inner);
      std::string turn = rotation_step_text(side, *turned, r.angle);
      if (!on_source && !turn.empty()) turn = invert_step_text(turn);
      for (CandidateOperation& c : found) {
        if (c.ballpark) continue;
        const std::string text =
            on_source ? pipeline_around({geographic_step_text_of(source, true), turn,
                                         geographic_step_text_of(*turned, false)},
                                        c.operation.text, {})
                      : pipeline_around({}, c.operation.text,
                                        {geographic_step_text_of(*turned, true), turn,
                                         geographic_step_text_of(target, false)});
        auto op = prepare_operation(source, target, text);
        if (!op.ok()) continue;
        c.operation = std::move(op).value();
        // A rotation is exact unless the dataset says otherwise.
        if (c.accuracy.has_value()) c.accuracy = *c.accuracy + r.accuracy.value_or(0.0);
        c.name = on_source ? r.name + kJoinedNames + c.name : c.name + kJoinedNames + kInverseName + r.name;
        c.method = "Concatenated";
        c.steps.clear();
        add_marks(c, marks);
        c.recorded = false;
        keep(std::move(c));
      }
    }
  }
}

// The database candidates between the two CRSs, filtered, in their fixed group order, unsorted.
List search_between(const Crs& source, const Crs& target, const std::optional<std::string>& s,
                    const std::optional<std::string>& t, Search& search, Rotations rotations) {
  crs::DatabaseLookup& lookup = search.lookup;
  List out;
  auto keep = [&](std::optional<CandidateOperation> c) {
    if (c.has_value() && passes_filter(*c, search.options, lookup)) out.push_back(std::move(*c));
  };
  const std::optional<std::string> ds = s.has_value() ? lookup.datum_code(*s) : std::nullopt;
  const std::optional<std::string> dt = t.has_value() ? lookup.datum_code(*t) : std::nullopt;
  const bool across_datums = ds.has_value() && dt.has_value() && *ds != *dt;
  CodeSet used_codes;  // the Helmert and concatenated operations offered here, which the hub routes skip
  if (s.has_value() && t.has_value()) append_recorded(source, target, *s, *t, across_datums, search, used_codes, keep);
  if (across_datums) {
    for (CandidateOperation& c : helmert_pair_candidates(source, target, *s, *t, search.options, lookup,
                                                               search.superseded())) {
      keep(std::move(c));
    }
  }
  // Through WGS 84 for a side known by its definition's shift alone. Between two coded CRSs, one of them on
  // WGS 84, the records of the datums' CRSs (and the routes through longitude rotations) are met above.
  if (!s.has_value() || !t.has_value()) {
    for (CandidateOperation& c :
         wgs84_hub_candidates(source, target, lookup, s, t, search.superseded(), used_codes,
                              search.options.exact_way_back)) {
      keep(std::move(c));
    }
  }
  // A route through a rotation adds its steps' accuracies: none outdoes an exact current record between the
  // two. An exact superseded one gives way to the records nearer to current, which a route may outdo.
  const bool exact = std::any_of(out.begin(), out.end(), [](const CandidateOperation& c) {
    return c.accuracy == 0.0 && !c.superseded;
  });
  if (across_datums && !exact) append_rotated(source, target, s, t, ds, dt, search, rotations, keep);
  return out;
}

}  // namespace

List database_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                         crs::DatabaseLookup& lookup, const std::optional<std::string>& source_code,
                         const std::optional<std::string>& target_code, MissingGrids& missing) {
  const std::optional<Crs> source_base = searched_base(source, source_code, target);
  const std::optional<Crs> target_base = searched_base(target, target_code, source);
  if (source_base.has_value() || target_base.has_value()) {
    List found = database_candidates(source_base.value_or(source), target_base.value_or(target), options, lookup,
                                     source_base ? crs::epsg_code(*source_base) : source_code,
                                     target_base ? crs::epsg_code(*target_base) : target_code, missing);
    return framed_by_projections(source, target, source_base, target_base, std::move(found));
  }
  const std::optional<std::string> s = operations_code(source, target, source_code, lookup);
  const std::optional<std::string> t = operations_code(target, source, target_code, lookup);
  Search search(options, lookup, missing);
  List out = search_between(source, target, s, t, search, Rotations{});
  crs::sort_candidates_either_way(out, options, &lookup);
  return out;
}

}  // namespace meridra::crs::detail
