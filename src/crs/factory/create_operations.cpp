#include "crs/factory/create_operations.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/bound_crs.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/height_frame.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/vertical_leg.hpp"
#include "crs/proj_string_writer.hpp"
#include "engine/core/angles.hpp"
#include "grids/search_path.hpp"

namespace meridra::crs {
namespace {

using crs::CandidateOperation;
using crs::OperationOptions;
using List = std::vector<CandidateOperation>;

bool needs_no_file(const std::string& name);

void add_once(std::vector<std::string>* list, const std::string& text) {
  if (list != nullptr && std::find(list->begin(), list->end(), text) == list->end()) list->push_back(text);
}

// What holds database operations back: the grid files missing, each named once, in the order met, and
// the records whose method cannot be run, each with its reason. A concatenated operation that could not be
// built is only kept: what its grid steps lack is worked out (settle) when the pair ends with no candidate
// at all, the one case the names are wanted for.
class MissingGrids {
 public:
  MissingGrids(std::vector<std::string>* names, std::vector<std::string>* refusals)
      : names_(names), refusals_(refusals) {}
  void note(const std::string& name) { add_once(names_, name); }
  void refuse(const crs::DbGridTransformation& record) { add_once(refusals_, record.name + " " + record.refusal); }
  void keep_unbuilt(const crs::DbConcatenatedOperation& record) {
    if (names_ != nullptr) unbuilt_.push_back(record);
  }
  void settle(crs::DatabaseLookup* lookup) {
    if (lookup == nullptr) return;
    for (const crs::DbConcatenatedOperation& record : unbuilt_) {
      for (const std::string& step : record.step_codes) {
        if (auto grid = lookup->grid_transformation_by_code(step)) {
          if (!grid->refusal.empty()) refuse(*grid);
          for (const std::string& n : grid->grids) {
            if (!needs_no_file(n) && !grids::grid_file_exists(n)) note(n);
          }
        }
      }
    }
    unbuilt_.clear();
  }
  std::vector<std::string>* names() const noexcept { return names_; }
  std::vector<std::string>* refusals() const noexcept { return refusals_; }

 private:
  std::vector<std::string>* names_;
  std::vector<std::string>* refusals_;
  std::vector<crs::DbConcatenatedOperation> unbuilt_;
};

bool needs_no_file(const std::string& name) { return name.empty() || common::equals_ignore_ascii_case(name, "null"); }

// The first grid of the record that is not on the search path is the reason it is skipped.
bool grids_available(const std::vector<std::string>& names, const OperationOptions& options, MissingGrids& missing) {
  if (options.allow_missing_grids) return true;
  for (const std::string& n : names) {
    if (needs_no_file(n)) continue;
    if (!grids::grid_file_exists(n)) {
      missing.note(n);
      return false;
    }
  }
  return true;
}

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

// Steps set around the candidates of a search before they are compiled, so that each candidate is compiled
// once, in the form it runs in: the heights of a vertical CRS turned into metres up and back, the height set
// aside around the horizontal operation of a compound pair. A frame runs from and to its own CRSs and wraps
// what the frames before it made.
struct Frame {
  const Crs* source;
  const Crs* target;
  std::vector<std::string> before, after;
};
using Frames = std::vector<Frame>;

// `first`, then `outer`.
Frames framed_in(Frame first, const Frames& outer) {
  Frames out{std::move(first)};
  out.insert(out.end(), outer.begin(), outer.end());
  return out;
}

// The candidates run from and to the heights of the two CRSs, then in `outer`: the operations take and give
// metres up, a vertical CRS or the vertical part of a compound CRS may count in feet or downwards.
Frames with_heights(const Crs& source, const Crs& target, const Frames& outer) {
  Frame heights{&source, &target, height_to_operation_steps(source), height_from_operation_steps(target)};
  if (heights.before.empty() && heights.after.empty()) return outer;
  return framed_in(std::move(heights), outer);
}

// Sets the frames around the candidates and compiles each once; drops those whose framed text cannot be made
// for the frames' CRSs or does not compile. Returns whether the compiler refused any; its reason (a grid
// file that is there but cannot be read, and why) joins `refusals`, which the user is told when the pair is
// left with no candidate.
bool compile_kept(List& list, const Frames& frames, std::vector<std::string>* refusals) {
  List out;
  out.reserve(list.size());
  bool refused = false;
  for (CandidateOperation& c : list) {
    bool framed = true;
    for (const Frame& f : frames) {
      auto op = prepare_operation(*f.source, *f.target, pipeline_around(f.before, c.operation.text, f.after));
      if (!op.ok()) {
        framed = false;
        break;
      }
      c.operation = std::move(op).value();
    }
    if (!framed) continue;
    if (engine::OpStatus compiled = compile_prepared(c.operation); compiled.ok()) {
      out.push_back(std::move(c));
    } else {
      refused = true;
      add_once(refusals, c.name + " could not be compiled: " + compiled.error().fmt());
    }
  }
  list = std::move(out);
  return refused;
}

// What a search keeps of its compiles: whether the compiler refused a candidate. When that leaves the pair
// with none, the ballpark stands in (create_operations).
struct Compiled {
  std::vector<std::string>* refusals = nullptr;
  bool refused = false;
  void add(List& out, List candidates, const Frames& frames) {
    refused = compile_kept(candidates, frames, refusals) || refused;
    for (CandidateOperation& c : candidates) out.push_back(std::move(c));
  }
};

void append_one(List& out, std::optional<CandidateOperation> c) {
  if (c.has_value()) out.push_back(std::move(*c));
}

List single(std::optional<CandidateOperation> c) {
  List out;
  append_one(out, std::move(c));
  return out;
}

const Crs& horizontal_part(const Crs& crs) {
  const CompoundCrs* c = crs.as_compound();
  if (c == nullptr || c->components.empty()) return crs;
  return c->components.front();
}

bool geographic_or_projected(const Crs& c) {
  return c.kind() == CrsKind::Geographic || c.kind() == CrsKind::Projected;
}

// A geographic 3D CRS writes the unit of its heights where its 2D twin writes none; between the two, heights
// in metres are added or dropped and nothing else moves.
std::string without_metre_heights(std::string text) {
  static constexpr std::string_view kMetreHeights = " +vunits=m ";
  text += ' ';
  if (const std::size_t at = text.find(kMetreHeights); at != std::string::npos) {
    text.erase(at, kMetreHeights.size() - 1);
  }
  return text;
}

std::optional<CandidateOperation> identity_candidate(const Crs& source, const Crs& target,
                                                     const std::optional<std::string>& s,
                                                     const std::optional<std::string>& t, crs::DatabaseLookup* lookup) {
  // A compound CRS's text says nothing of its vertical datum (two heights on one horizontal CRS write the
  // same text): compound pairs are left to the compound branch, which compares their parts.
  if (source.kind() == CrsKind::Compound || target.kind() == CrsKind::Compound) return std::nullopt;
  auto ps = to_proj_string(source);
  auto pt = to_proj_string(target);
  if (!ps.ok() || !pt.ok() || without_metre_heights(*ps) != without_metre_heights(*pt)) return std::nullopt;
  if (lookup != nullptr && s.has_value() && t.has_value()) {
    auto ds = lookup->datum_code(*s);
    auto dt = lookup->datum_code(*t);
    if (ds.has_value() && dt.has_value() && *ds != *dt) return std::nullopt;
  }
  auto op = crs_to_crs_prepared(source, target);
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), "Identity transformation", "Identity");
  c.accuracy = 0.0;
  return c;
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

List framed_operations(const Crs& source, const Crs& target, const OperationOptions& options,
                       crs::DatabaseLookup* lookup, std::vector<std::string>* missing_grids,
                       std::vector<std::string>* refusals, const Frames& outer);

List database_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                         crs::DatabaseLookup& lookup, const std::optional<std::string>& source_code,
                         const std::optional<std::string>& target_code, MissingGrids& missing);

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

// The compound pair's candidates, compiled in `frames`: those that change the height as well, else those of
// the horizontal parts with the height set aside around them, else the ballpark.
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
  bool is_superseded(const char* table, const std::string& code) { return superseded().count({table, code}) != 0; }

  const OperationOptions& options;
  crs::DatabaseLookup& lookup;
  MissingGrids& missing;

 private:
  std::shared_ptr<const SupersededSet> superseded_;
};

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
  const std::vector<std::string> sources = across_datums ? lookup.datum_twins(s) : std::vector<std::string>{s};
  const std::vector<std::string> targets = across_datums ? lookup.datum_twins(t) : std::vector<std::string>{t};
  const crs::DbOperationsBetween forward = lookup.operations_between(sources, targets);
  const crs::DbOperationsBetween backward = lookup.operations_between(targets, sources);
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).helmert) {
      if (search.is_superseded("helmert_transformation", r.code)) continue;
      used_codes.insert(r.code);
      keep(helmert_candidate(source, target, r, inverse));
    }
  }
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).grid) {
      if (search.is_superseded("grid_transformation", r.code)) continue;
      if (!r.refusal.empty()) {
        search.missing.refuse(r);
        continue;
      }
      if (!grids_available(r.grids, search.options, search.missing)) continue;
      keep(grid_shift_candidate(source, target, r, inverse));
    }
  }
  for (const auto& r : forward.concatenated) {
    if (search.is_superseded("concatenated_operation", r.code)) continue;
    std::optional<CandidateOperation> c = concatenated_candidate(source, target, r, lookup, 0);
    if (!c.has_value()) search.missing.keep_unbuilt(r);
    if (c.has_value()) used_codes.insert(r.code);
    keep(std::move(c));
  }
  // One recorded the other way runs backwards, as its steps do: without it the way back from WGS 84 to
  // a CRS whose only shift is concatenated (Garoua, Kousseri) took the ballpark, some 100 m off.
  for (const auto& r : backward.concatenated) {
    if (search.is_superseded("concatenated_operation", r.code)) continue;
    std::optional<CandidateOperation> c = concatenated_candidate(target, source, r, lookup, 0);
    if (!c.has_value()) search.missing.keep_unbuilt(r);
    if (c.has_value()) used_codes.insert(r.code);
    keep(c.has_value() ? invert_candidate(*c) : std::nullopt);
  }
  for (bool inverse : {false, true}) {
    for (const auto& r : (inverse ? backward : forward).other) {
      if (search.is_superseded("other_transformation", r.code) ||
          !grids_available(r.grids, search.options, search.missing)) {
        continue;
      }
      keep(other_transformation_candidate(source, target, r, inverse));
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
      if (search.is_superseded("other_transformation", r.code)) continue;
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
        c.name = on_source ? r.name + " + " + c.name : c.name + " + Inverse of " + r.name;
        c.method = "Concatenated";
        c.steps.clear();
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
    for (CandidateOperation& c : helmert_pair_candidates(source, target, *s, *t, lookup, search.superseded())) {
      keep(std::move(c));
    }
  }
  // Through WGS 84 for a side known by its definition's shift alone. Between two coded CRSs, one of them on
  // WGS 84, the records of the datums' CRSs (and the routes through longitude rotations) are met above.
  if (!s.has_value() || !t.has_value()) {
    for (CandidateOperation& c :
         wgs84_hub_candidates(source, target, lookup, s, t, search.superseded(), used_codes)) {
      keep(std::move(c));
    }
  }
  // A route through a rotation adds its steps' accuracies: none outdoes an exact record between the two.
  const bool exact = std::any_of(out.begin(), out.end(), [](const CandidateOperation& c) { return c.accuracy == 0.0; });
  if (across_datums && !exact) append_rotated(source, target, s, t, ds, dt, search, rotations, keep);
  return out;
}

// The database candidates between the two CRSs, filtered and sorted. A projected CRS takes its base's:
// searched by its own code, it met only the Helmert shifts to WGS 84 of its datum, and reached 3857 or any
// projected target through another shift than its base reached 4326 with, or the ballpark.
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
  crs::sort_candidates(out, options, &lookup);
  return out;
}

bool same_datum(const Crs& source, const Crs& target, const std::optional<std::string>& s,
                const std::optional<std::string>& t, crs::DatabaseLookup* lookup) {
  if (lookup != nullptr && s.has_value() && t.has_value()) {
    const std::optional<std::string> ds = lookup->datum_code(*s);
    const std::optional<std::string> dt = lookup->datum_code(*t);
    if (ds.has_value() && dt.has_value()) return *ds == *dt;
  }
  const GeodeticCrs* bs = source.geodetic_base();
  const GeodeticCrs* bt = target.geodetic_base();
  return bs != nullptr && bt != nullptr && GeodeticDatum::is_equivalent(bs->datum, bt->datum);
}

// The database candidates between a geographic or projected CRS and a geocentric CRS on another datum. A
// geocentric CRS's datum shifts are those of the geographic CRS on its datum (of the other side's
// dimension, as EPSG records them, mostly between geographic 2D CRSs): they are looked up by that CRS's
// code, built to a geographic 3D CRS on the geocentric CRS's datum, so that the height takes part in the
// shift, and then joined to the geocentric coordinates by the geodetic-geocentric conversion.
List through_geographic_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                   crs::DatabaseLookup& lookup, const std::optional<std::string>& s,
                                   const std::optional<std::string>& t, MissingGrids& missing) {
  const bool geocentric_source = source.kind() == CrsKind::Geocentric;
  const Crs& geocentric = geocentric_source ? source : target;
  const Crs& other = geocentric_source ? target : source;
  const std::optional<std::string>& code = geocentric_source ? s : t;
  if (!code.has_value()) return {};
  // The geographic CRS of the other side's dimension, else the one of the other dimension.
  std::optional<std::string> first = lookup.geographic_2d_code(*code), second = lookup.geographic_3d_code(*code);
  if (other.axis_count() != 2) std::swap(first, second);
  const std::optional<std::string> geographic_code = first.has_value() ? first : second;
  if (!geographic_code.has_value()) return {};
  const Crs stand_in = geographic_3d_on_datum(*geocentric.as_geodetic());
  List found = geocentric_source
                   ? database_candidates(stand_in, target, options, lookup, geographic_code, t, missing)
                   : database_candidates(source, stand_in, options, lookup, s, geographic_code, missing);
  List out;
  for (CandidateOperation& c : found) {
    const std::string text =
        geocentric_source
            ? pipeline_around({cart_inverse_step_text(stand_in), geographic_step_text_of(stand_in, false)},
                              c.operation.text, {})
            : pipeline_around({}, c.operation.text,
                              {geographic_step_text_of(stand_in, true), cart_step_text(stand_in)});
    auto op = prepare_operation(source, target, text);
    if (!op.ok()) continue;
    c.operation = std::move(op).value();
    out.push_back(std::move(c));
  }
  return out;
}

// A geographic or projected CRS and a geocentric CRS: on one datum, or with the datum shift of the
// definitions' towgs84, the conversion; on two datums, the database's datum shifts between them, else the
// ballpark.
List geocentric_pair_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup* lookup, const std::optional<std::string>& s,
                                const std::optional<std::string>& t, MissingGrids& missing, const Frames& frames,
                                Compiled& compiled) {
  const bool geocentric_source = source.kind() == CrsKind::Geocentric;
  List out;
  if (same_datum(source, target, s, t, lookup)) {
    auto c = geocentric_source ? geocentric_to_geographic_candidate(source, target)
                               : geographic_to_geocentric_candidate(source, target);
    compiled.add(out, single(c.has_value() ? std::move(c) : prepared_ballpark_hub_candidate(source, target)), frames);
    return out;
  }
  if (lookup != nullptr) {
    compiled.add(out, through_geographic_candidates(source, target, options, *lookup, s, t, missing), frames);
  }
  if (out.empty() || (options.ensure_area_coverage && !crs::select_by_area(out, source, target, lookup))) {
    const GeodeticCrs* bs = source.geodetic_base();
    const GeodeticCrs* bt = target.geodetic_base();
    std::optional<CandidateOperation> shifted;
    if (bs != nullptr && bt != nullptr && datum_shift_steps(bs->datum, bt->datum).applies) {
      shifted = geocentric_source ? geocentric_to_geographic_candidate(source, target)
                                  : geographic_to_geocentric_candidate(source, target);
    }
    if (!shifted.has_value()) shifted = prepared_ballpark_hub_candidate(source, target);
    compiled.add(out, single(std::move(shifted)), frames);
  }
  if (out.empty()) missing.settle(lookup);
  return out;
}

}  // namespace

std::vector<CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                  const OperationOptions& options, crs::DatabaseLookup* lookup) {
  return create_operations(source, target, options, lookup, nullptr, nullptr);
}

namespace {

// The candidates, each compiled once, in `outer` (the frames of the search this one serves).
List operations(const Crs& source, const Crs& target, const OperationOptions& options, crs::DatabaseLookup* lookup,
                std::vector<std::string>* missing_grids, std::vector<std::string>* refusals, const Frames& outer,
                Compiled& compiled) {
  // A bound CRS is transformed as its source with the shift to WGS 84 on its datum; one whose shift cannot
  // be put there has no candidate, rather than one that leaves the shift out.
  if (holds_bound_crs(source) || holds_bound_crs(target)) {
    engine::OpResult<Crs> s = fold_bound_crs(source);
    engine::OpResult<Crs> t = fold_bound_crs(target);
    if (!s.ok() || !t.ok()) return {};
    return operations(*s, *t, options, lookup, missing_grids, refusals, outer, compiled);
  }
  MissingGrids missing(missing_grids, refusals);
  // A CRS without an EPSG code takes the operations of the code its datum is known by, if any.
  const auto s = lookup != nullptr ? database_code_of(source, *lookup) : crs::epsg_code(source);
  const auto t = lookup != nullptr ? database_code_of(target, *lookup) : crs::epsg_code(target);
  if (auto identity = identity_candidate(source, target, s, t, lookup)) {
    List out = single(std::move(identity));
    compile_kept(out, outer, refusals);
    if (!out.empty()) return out;
  }
  // Every candidate below runs from and to the two CRSs' own heights.
  const Frames frames = with_heights(source, target, outer);
  if (source.kind() == CrsKind::Compound || target.kind() == CrsKind::Compound) {
    // A vertical side that is not compound stands as its own horizontal part in the search of the
    // horizontal parts, whose heights the compound candidates then set aside: it is framed here as well.
    return compound_candidates(source, target, options, lookup, missing, frames, compiled);
  }
  if ((geographic_or_projected(source) && target.kind() == CrsKind::Geocentric) ||
      (source.kind() == CrsKind::Geocentric && geographic_or_projected(target))) {
    return geocentric_pair_candidates(source, target, options, lookup, s, t, missing, frames, compiled);
  }
  List out;
  if (lookup != nullptr) {
    compiled.add(out, database_candidates(source, target, options, *lookup, s, t, missing), frames);
  }
  if (out.empty() || (options.ensure_area_coverage && !crs::select_by_area(out, source, target, lookup))) {
    compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
  }
  if (out.empty()) missing.settle(lookup);
  return out;
}

// The candidates in `outer`. A conversion or a compound candidate that did not compile leaves the ballpark
// between the two CRSs, as it would have, when it leaves no candidate at all.
List framed_operations(const Crs& source, const Crs& target, const OperationOptions& options,
                       crs::DatabaseLookup* lookup, std::vector<std::string>* missing_grids,
                       std::vector<std::string>* refusals, const Frames& outer) {
  Compiled compiled{refusals};
  List out = operations(source, target, options, lookup, missing_grids, refusals, outer, compiled);
  if (out.empty() && compiled.refused) {
    out = single(prepared_ballpark_hub_candidate(source, target));
    compile_kept(out, outer, refusals);
  }
  return out;
}

}  // namespace

std::vector<CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                  const OperationOptions& options, crs::DatabaseLookup* lookup,
                                                  std::vector<std::string>* missing_grids,
                                                  std::vector<std::string>* refusals) {
  return framed_operations(source, target, options, lookup, missing_grids, refusals, {});
}

}  // namespace meridra::crs

