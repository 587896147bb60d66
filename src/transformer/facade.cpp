#include "transformer/facade.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "crs/bound_crs.hpp"
#include "crs/factory/create_operations.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/held_back_areas.hpp"
#include "crs/factory/ordering.hpp"
#include "common/numbers.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/vertical_leg.hpp"
#include "engine/core/angles.hpp"

namespace meridra::transformer {
namespace {

using engine::Coord4;
using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

using engine::kRadToDeg;
constexpr double kInf = std::numeric_limits<double>::infinity();

bool finite3(const Coord4& c) noexcept { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }
bool good(const OpResult<Coord4>& r) noexcept { return r.ok() && finite3(*r); }

// What counts as geographic for a side: its first two values are angles. A CRS bound to a transformation
// counts as the CRS it binds, and a compound as its leading component.
bool geographic_like(const crs::Crs& crs) {
  const crs::Crs& c = crs.unbound();
  if (c.kind() == crs::CrsKind::Geographic) return true;
  if (const crs::CompoundCrs* compound = c.as_compound()) {
    return !compound->components.empty() && compound->components.front().unbound().kind() == crs::CrsKind::Geographic;
  }
  return false;
}

// Whether a side's values come north value first. Geocentric X, Y, Z keep their order whatever their axes
// are called, also at the head of a compound CRS, and so do a site grid's values, whose operation takes
// them in the order its axes are listed.
bool north_value_first(const crs::Crs& crs) {
  const crs::CrsKind lead = crs.leading().kind();
  return !crs.first_axis_is_east() && lead != crs::CrsKind::Geocentric && lead != crs::CrsKind::Engineering;
}

double prime_meridian_of(const crs::Crs& crs) {
  const crs::Crs* c = &crs;
  if (const crs::CompoundCrs* comp = crs.as_compound()) {
    if (comp->components.empty()) return 0;
    c = &comp->components.front();
  }
  const crs::GeodeticCrs* g = c->geodetic_base();
  return g == nullptr ? 0.0 : g->datum.prime_meridian.longitude;
}

double to_greenwich_longitude(double prime_meridian, double lon) {
  return prime_meridian == 0 ? lon : lon + prime_meridian * kRadToDeg;
}

// The operation from the CRS's coordinates to the longitude and latitude (radians) of its geodetic base,
// prepared; none for a CRS whose points give them without one.
std::optional<crs::CompiledOperation> projection_only_operation(const crs::Crs& crs) {
  if (crs.kind() == crs::CrsKind::Geographic) return std::nullopt;
  if (crs.kind() == crs::CrsKind::Geocentric) {
    // X, Y, Z place a point too: its longitude and latitude on the datum's ellipsoid choose among the
    // candidates as a geographic CRS's would.
    auto op = crs::crs_to_crs_prepared(crs, crs::geographic_3d_on_datum(*crs.as_geodetic()));
    if (!op.ok()) return std::nullopt;
    return std::move(op).value();
  }
  const crs::Crs* start = &crs;
  if (const crs::CompoundCrs* comp = crs.as_compound()) {
    if (comp->components.empty() || comp->components.front().kind() == crs::CrsKind::Geographic) return std::nullopt;
    start = &comp->components.front();
  }
  std::optional<crs::Crs> base = start->base_crs();
  for (int calls = 1; base.has_value() && base->kind() != crs::CrsKind::Geographic; ++calls) {
    if (calls >= 5) return std::nullopt;
    base = base->base_crs();
  }
  if (!base.has_value()) return std::nullopt;
  auto op = crs::crs_to_crs_prepared(*start, *base);
  if (!op.ok()) return std::nullopt;
  return std::move(op).value();
}

// The compiled operation; none when it does not compile.
std::shared_ptr<const engine::Pj> compiled_projection(std::optional<crs::CompiledOperation> op) {
  if (!op.has_value() || !crs::compile_prepared(*op).ok()) return nullptr;
  return std::make_shared<const engine::Pj>(std::move(op->operation));
}

std::string display_name(const crs::Crs& crs) {
  const std::string& n = crs.name();
  return n.empty() || n == "unknown" ? "<unnamed>" : n;
}

void deliver(const DiagnosticsSink* sink, DiagnosticLevel level, const std::string& message) {
  if (sink == nullptr || !sink->receiver) return;
  if (level == DiagnosticLevel::Error && sink->threshold > DiagnosticThreshold::ErrorsAndNotices) return;
  if (level == DiagnosticLevel::Notice && sink->threshold == DiagnosticThreshold::Nothing) return;
  sink->receiver(level, message);
}

// A derived projected CRS's deriving conversion is no step of any operation (the axis order reversal is
// read as the projected CRS it makes): run as its base, or as nothing, its points came out wrong without a
// word, in radians.
engine::OpStatus transformable(const crs::Crs& crs) {
  if (const crs::CompoundCrs* compound = crs.as_compound()) {
    for (const crs::Crs& component : compound->components) MERIDRA_CHECK(transformable(component.unbound()));
    return common::Unit{};
  }
  const crs::DerivedProjectedCrs* derived = crs.as_derived_projected();
  if (derived == nullptr) return common::Unit{};
  const std::string& method = derived->conversion.name.empty() ? derived->conversion.method : derived->conversion.name;
  return common::Err{OpError(OpErrorKind::NotSupported, "the derived projected CRS \"" + derived->name +
                                                            "\" derives its coordinates by the method \"" + method +
                                                            "\", which no operation runs")};
}

// Where the heights change by grids that hold in their areas alone (a geoid model), and no candidate stands
// for the places outside them (no ballpark between heights), the error of a point outside them all, naming
// the areas: a model run outside its area gives a height from nowhere, or its grid's edge. None for another
// pair, and where a candidate runs by a formula (an offset holds as it is written anywhere).
std::optional<std::string> heights_bound(const crs::Crs& source, const crs::Crs& target,
                                         const std::vector<crs::CandidateOperation>& list,
                                         crs::DatabaseLookup* lookup) {
  const auto heights = [](const crs::Crs& c) {
    const crs::CrsKind kind = c.unbound().kind();
    return kind == crs::CrsKind::Vertical || kind == crs::CrsKind::Compound;
  };
  if (list.empty() || lookup == nullptr || (!heights(source) && !heights(target))) return std::nullopt;
  std::vector<std::string> areas;
  for (const crs::CandidateOperation& c : list) {
    const std::optional<crs::GeoBox> box = crs::candidate_box(c, lookup);
    if (!box.has_value() || c.grid_names.empty()) return std::nullopt;
    std::optional<std::string> name = crs::area_name(c, *lookup);
    if (!name.has_value()) {
      name = common::format_shortest(box->west) + ", " + common::format_shortest(box->south) + ", " +
             common::format_shortest(box->east) + ", " + common::format_shortest(box->north);
    }
    if (std::find(areas.begin(), areas.end(), *name) == areas.end()) areas.push_back(std::move(*name));
  }
  std::string names;
  for (const std::string& a : areas) names += (names.empty() ? "" : "; ") + a;
  return "the point is outside the areas of the operations between these heights (" + names + ")";
}

// The side with the EPSG codes of the dataset CRSs it is (with_database_codes), from where it is kept when
// it is; none without a database.
std::shared_ptr<const std::optional<crs::Crs>> coded_form(const crs::Crs& side, crs::KeptDatabaseCodes* kept,
                                                          crs::DatabaseLookup* lookup) {
  if (lookup == nullptr) return std::make_shared<const std::optional<crs::Crs>>();
  if (kept != nullptr) return kept->of(side, *lookup);
  return std::make_shared<const std::optional<crs::Crs>>(crs::with_database_codes(side, *lookup));
}

// A side as the search takes it: its coded form (coded_form), or, where the side keeps no identification of
// its own and its codes stamp it alone (crs::DatabaseCodesInPlace), a copy of the side with the codes stamped
// on it. The copy shares the side's parts until the first stamp, which copies them once; the side itself is
// never changed, so that what the search left holding it (a prepared candidate) costs no second copy, as
// stamping the side and taking the codes off again did.
class SearchedSide {
 public:
  SearchedSide(const crs::Crs& side, crs::KeptDatabaseCodes* kept, crs::DatabaseLookup* lookup) : side_(side) {
    const bool in_place = crs::DatabaseCodesInPlace::applies(side);
    if (lookup != nullptr && kept == nullptr && in_place) {
      crs::Crs stamped = side;
      if (crs::DatabaseCodesInPlace().stamp(stamped, *lookup)) stamped_.emplace(std::move(stamped));
      as_coded_ = true;
    } else {
      coded_ = coded_form(side, kept, lookup);
      as_coded_ = in_place || !coded_->has_value();
    }
  }
  SearchedSide(const SearchedSide&) = delete;
  SearchedSide& operator=(const SearchedSide&) = delete;

  const crs::Crs& crs() const {
    if (stamped_.has_value()) return *stamped_;
    return coded_ != nullptr && coded_->has_value() ? **coded_ : side_;
  }
  // Whether crs() is as with_database_codes leaves it: the side itself where it gave none (or would, where
  // nothing was stamped on it); a geographic, geocentric or projected CRS without identifiers given its codes,
  // whose stamps hold and which needs no others (were a stamp found by its definition not to hold, it would
  // be taken off and made again by the same identification). The search need not look for its codes again.
  bool as_coded() const { return as_coded_; }

 private:
  const crs::Crs& side_;
  std::optional<crs::Crs> stamped_;
  std::shared_ptr<const std::optional<crs::Crs>> coded_;
  bool as_coded_ = false;
};

// The refusals, then the grid files not found, as one text.
std::string held_back_group(const std::vector<std::string>& refusals, const std::vector<std::string>& names) {
  std::string why;
  for (const std::string& r : refusals) why += (why.empty() ? "" : "; ") + r;
  if (!names.empty()) {
    std::string listed;
    for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
    why += std::string(why.empty() ? "" : "; ") + (names.size() == 1 ? "the grid " : "the grids ") + listed +
           (names.size() == 1 ? " it needs was" : " they need were") +
           " not found on the grid search path (PROJ_DATA, PROJ_LIB)";
  }
  return why;
}

// What held the pair's records back, those for the source's or the target's area first, whose area holds
// one of them or lies mostly within the pair's (a search meets the records of other countries as early as the ones
// a point of the CRS needs): their refusals and grids, then the others' after "for other areas: ".
std::string held_back_text(const crs::HeldBackAreas& held_back, std::vector<std::string> names,
                           std::vector<std::string> refusals, const crs::Crs& source, const crs::Crs& target,
                           crs::DatabaseLookup* lookup) {
  std::vector<crs::GeoBox> areas;
  for (const crs::Crs* side : {&source, &target}) {
    if (const std::optional<crs::Usage>* usage = side->unbound().usage(); usage != nullptr && usage->has_value()) {
      areas.push_back(crs::box_of(**usage));
    }
  }
  if (lookup == nullptr || areas.empty()) return held_back_group(refusals, names);
  const std::optional<crs::GeoBox> pair_area = crs::pair_area_of_use(source, target, lookup);
  const std::size_t lead_refusals = held_back.lead_with_servers(refusals, areas, pair_area, *lookup);
  const std::size_t lead_names = held_back.lead_with_servers(names, areas, pair_area, *lookup);
  const auto split = [](const std::vector<std::string>& all, std::size_t lead, bool first) {
    return first ? std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lead))
                 : std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(lead), all.end());
  };
  const std::string lead = held_back_group(split(refusals, lead_refusals, true), split(names, lead_names, true));
  const std::string others =
      held_back_group(split(refusals, lead_refusals, false), split(names, lead_names, false));
  if (lead.empty() || others.empty()) return lead + others;
  return lead + "; for other areas: " + others;
}

}  // namespace

std::string FacadeError::text() const {
  if (!error_.has_value()) return "coordinate is outside the area of use";
  return "projection error: " + error_->fmt();
}

engine::OpResult<Facade> build_facade(const crs::Crs& given_source, const crs::Crs& given_target,
                                      const DiagnosticsSink* sink, const crs::OperationOptions& options,
                                      crs::DatabaseLookup* lookup, const KeptIdentifications& kept) {
  // Both sides as they are transformed: a bound CRS as its source with the shift on its datum, which also
  // decides how its points come and go (angles or metres, axis order).
  MERIDRA_TRY(crs::Crs source, crs::fold_bound_crs(given_source));
  MERIDRA_TRY(crs::Crs target, crs::fold_bound_crs(given_target));
  MERIDRA_CHECK(transformable(source));
  MERIDRA_CHECK(transformable(target));
  // A side without identifiers that is a dataset CRS by its definition is searched and its operations chosen
  // as its code's are; the facade keeps the sides as given.
  SearchedSide searched_source_side(source, kept.source, lookup);
  SearchedSide searched_target_side(target, kept.target, lookup);
  const crs::Crs& searched_source = searched_source_side.crs();
  const crs::Crs& searched_target = searched_target_side.crs();
  std::vector<std::string> missing_grids, refusals;
  const crs::HeldBackAreas held_back;
  std::vector<crs::CandidateOperation> list =
      crs::create_operations(searched_source, searched_target, options, lookup, &missing_grids, &refusals,
                             crs::SidesCoded{searched_source_side.as_coded(), searched_target_side.as_coded()});
  // The search leaves a superseded record's candidate prepared, to be compiled when a point first takes it;
  // the first candidate runs wherever no other is chosen (and alone where it is the only one): compiled now.
  // One that does not compile goes, as it would have gone at the search.
  while (!list.empty() && !crs::compile_prepared(list.front().operation).ok()) list.erase(list.begin());
  if (list.empty()) {
    const std::string pair = "from " + display_name(source) + " to " + display_name(target);
    const std::string none_found = "no coordinate operation found " + pair;
    deliver(sink, DiagnosticLevel::Error, none_found);
    // The caller is told which pair has no operation, not only that something failed.
    if (missing_grids.empty() && refusals.empty()) return common::Err{OpError(OpErrorKind::Other, none_found)};
    // The operations there are need grid files that are not installed, or methods that cannot be run: say
    // which, and where the grids were looked for, the records whose area holds a CRS's own first.
    const std::string why = held_back_text(held_back, missing_grids, refusals, searched_source, searched_target,
                                           lookup);
    const OpErrorKind kind = missing_grids.empty() ? OpErrorKind::NotSupported : OpErrorKind::FileNotFoundOrInvalid;
    return common::Err{OpError(kind, "no coordinate operation " + pair + ": " + why)};
  }
  std::shared_ptr<const engine::Pj> source_projection, target_projection;
  std::vector<FacadeCandidate> candidates;
  std::optional<std::size_t> default_candidate;
  // Between two height CRSs the horizontal ordinates are the longitude and latitude at which the operations
  // read their grids or their slopes, and by which the candidate is chosen.
  const bool height_pair =
      source.unbound().kind() == crs::CrsKind::Vertical && target.unbound().kind() == crs::CrsKind::Vertical;
  const std::optional<std::string> outside_heights = heights_bound(source, target, list, lookup);
  if (list.size() >= 2 || outside_heights.has_value()) {
    // Two sides of one projection and figure (their datums differ) share its operation.
    std::optional<crs::CompiledOperation> from_source = projection_only_operation(source);
    std::optional<crs::CompiledOperation> from_target = projection_only_operation(target);
    const bool same = from_source.has_value() && from_target.has_value() && from_source->text == from_target->text;
    source_projection = compiled_projection(std::move(from_source));
    target_projection = same ? source_projection : compiled_projection(std::move(from_target));
    if (geographic_like(source) || source_projection || geographic_like(target) || target_projection ||
        height_pair) {
      const std::optional<std::size_t> chosen = select_by_area(list, searched_source, searched_target, lookup);
      RouteLegsMade legs;
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Each candidate was compiled when it was made: its operation moves over, the first one's too,
        // which then stands as the facade's own operation.
        if (chosen.has_value() && *chosen == i) default_candidate = candidates.size();
        candidates.push_back(make_candidate(std::move(list[i]), lookup, &legs));
      }
    }
  }
  crs::CandidateOperation& first = list.front();
  if (first.ballpark) {
    deliver(sink, DiagnosticLevel::Notice, "selected ballpark (low-accuracy) coordinate operation: " + first.name);
  }
  // Without candidates the first operation is the facade's own; with them it is the first candidate's.
  Facade f = candidates.empty() ? Facade(std::move(first.operation.operation), std::move(first.operation.text))
                                : Facade(engine::Pj{}, std::string{});
  f.default_candidate_ = default_candidate;
  f.primary_ = OperationSummary{first.accuracy, first.name, first.method, first.grid_names, first.ballpark};
  f.source_projection_ = std::move(source_projection);
  f.target_projection_ = std::move(target_projection);
  f.candidates_ = std::move(candidates);
  f.choice_facts_ = choice_facts_of(f.candidates_);
  for (std::size_t i = 0; i < f.candidates_.size(); ++i) {
    if (!f.candidates_[i].uses_grids) {
      f.plain_candidate_ = i;
      break;
    }
  }
  f.area_of_use_ = first.area_of_use;
  f.last_operation_ = std::make_shared<Facade::LastOperation>();
  f.last_operation_->name = first.name;
  f.settings_.per_point = f.candidates_.size() >= 2 || (outside_heights.has_value() && !f.candidates_.empty());
  if (!f.candidates_.empty()) f.outside_heights_ = outside_heights;
  f.source_ = std::move(source);
  f.target_ = std::move(target);
  f.source_choice_ = {geographic_like(*f.source_) || height_pair, prime_meridian_of(*f.source_)};
  f.target_choice_ = {geographic_like(*f.target_) || height_pair, prime_meridian_of(*f.target_)};
  f.source_side_ = Facade::side_of(*f.source_);
  f.target_side_ = Facade::side_of(*f.target_);
  // A height CRS has no horizontal axes of its own: the horizontal ordinates pass through it in the axis
  // order and unit of the other side; between two, they are a latitude and a longitude in degrees, in that
  // order as in the dataset's geographic CRSs.
  // The candidate for a point is chosen by those ordinates too, in either direction.
  if (height_pair) {
    f.source_side_ = f.target_side_ = PointSide{true, true};
  } else if (f.target_->unbound().kind() == crs::CrsKind::Vertical) {
    f.target_side_ = f.source_side_;
    f.target_choice_ = f.source_choice_;
    f.target_projection_ = f.source_projection_;
  } else if (f.source_->unbound().kind() == crs::CrsKind::Vertical) {
    f.source_side_ = f.target_side_;
    f.source_choice_ = f.target_choice_;
    f.source_projection_ = f.target_projection_;
  }
  return f;
}

std::optional<std::string> Facade::last_operation() const {
  if (!last_operation_) return std::nullopt;
  std::lock_guard lock(last_operation_->mutex);
  return last_operation_->name;
}

namespace {

// The unit of a geographic side's angles when it is not the degree: that of the geographic CRS's first
// axis (the leading component's, for a compound).
std::optional<crs::UnitOfMeasure> angle_unit_of(const crs::Crs& crs) {
  const crs::Crs* c = &crs.unbound();
  if (const crs::CompoundCrs* compound = c->as_compound()) {
    if (compound->components.empty()) return std::nullopt;
    c = &compound->components.front().unbound();
  }
  const crs::GeodeticCrs* g = c->kind() == crs::CrsKind::Geographic ? c->as_geodetic() : nullptr;
  if (g == nullptr || g->coordinate_system.axes.empty()) return std::nullopt;
  const crs::UnitOfMeasure& unit = g->coordinate_system.axes.front().unit;
  if (unit.kind != crs::UnitKind::Angular || crs::is_degree(unit) || !(unit.factor > 0)) return std::nullopt;
  return unit;
}

}  // namespace

PointSide Facade::side_of(const crs::Crs& crs) {
  PointSide side{geographic_like(crs), north_value_first(crs)};
  // Points come and go in the CRS's own angle unit; the degree keeps its exact constants.
  if (side.angular) {
    if (const std::optional<crs::UnitOfMeasure> unit = angle_unit_of(crs)) {
      side.to_radians = unit->factor;
      side.from_radians = 1 / unit->factor;
      side.to_degrees = unit->factor * kRadToDeg;
    }
  }
  // A longitude counted west or a latitude counted south is the east or north value turned round, and a
  // geocentric CRS's X, Y, Z come in its own length unit: the operations take east, north and metres.
  const crs::Crs& lead = crs.leading().unbound();
  if (const crs::GeodeticCrs* g = lead.as_geodetic()) {
    for (const crs::Axis& axis : g->coordinate_system.axes) {
      if (axis.direction == crs::AxisDirection::West) side.sense[0] = -1.0;
      if (axis.direction == crs::AxisDirection::South) side.sense[1] = -1.0;
    }
    const std::vector<crs::Axis>& axes = g->coordinate_system.axes;
    if (lead.kind() == crs::CrsKind::Geocentric && axes.size() == 3) {
      for (std::size_t i = 0; i < 3; ++i) {
        const double size = axes[i].unit.factor;
        if (axes[i].unit.kind == crs::UnitKind::Linear && size > 0 && std::isfinite(size)) side.sense[i] = size;
      }
    }
  }
  return side;
}

bool Facade::record_if_good(std::size_t index, const OpResult<Coord4>& r) const {
  if (!good(r)) return false;
  note_last_operation(index);
  return true;
}

void Facade::note_last_operation(std::size_t index) const {
  if (index < candidates_.size() && last_operation_ &&
      last_operation_->candidate.load(std::memory_order_acquire) != index) {
    const std::string& name = candidates_[index].name;
    std::lock_guard lock(last_operation_->mutex);
    // Assigning reuses the held buffer when it is large enough.
    last_operation_->name = name;
    last_operation_->candidate.store(index, std::memory_order_release);
  }
}

std::optional<std::size_t> Facade::first_choice(const PointLL& point, const ChoiceGrid* grid) const noexcept {
  const std::size_t chosen = grid != nullptr ? grid->choose(point.lon, point.lat) : ChoiceGrid::kAsk;
  if (chosen == ChoiceGrid::kAsk) return select_candidate_for_point(choice_facts_, point.lon, point.lat, {});
  return chosen == static_cast<std::size_t>(-1) ? std::nullopt : std::optional<std::size_t>(chosen);
}

const ChoiceGrid& Facade::choice_grid() const {
  std::call_once(choice_grid_->made, [this] { choice_grid_->grid = ChoiceGrid::build(choice_facts_); });
  return choice_grid_->grid;
}

std::optional<PointLL> Facade::choice_point(double x, double y, double z, bool inverse) const {
  const ChoiceSide& side = inverse ? target_choice_ : source_choice_;
  if (side.geographic) return PointLL{to_greenwich_longitude(side.prime_meridian, x), y};
  const std::shared_ptr<const engine::Pj>& projection = inverse ? target_projection_ : source_projection_;
  if (!projection) return std::nullopt;
  auto r = engine::apply_operation(*projection, engine::Direction::Forward, Coord4{x, y, z, kInf});
  if (!r.ok() || !std::isfinite(r->x) || !std::isfinite(r->y)) return std::nullopt;
  return PointLL{to_greenwich_longitude(side.prime_meridian, r->x * kRadToDeg), r->y * kRadToDeg};
}

OpResult<Coord4> Facade::transform_with_candidates(const std::optional<PointLL>& point, Coord4 c,
                                                   engine::Direction direction) const {
  if (!point.has_value() || !settings_.per_point) return engine::apply_operation(operation(), direction, c);
  const std::vector<FacadeCandidate>& cands = candidates_;
  ExclusionSlots slots;
  std::optional<std::size_t> pick = first_choice(*point, nullptr);
  if (!pick.has_value() && outside_heights_.has_value()) {
    return common::Err{OpError(OpErrorKind::NoOperation, *outside_heights_)};
  }
  // A candidate compiled only now that does not compile gives no point, as one that failed there.
  const auto run_candidate = [&](std::size_t i) -> OpResult<Coord4> {
    const engine::Pj* pj = cands[i].runnable();
    if (pj == nullptr) return common::Err{OpError(OpErrorKind::NoOperation)};
    return engine::apply_operation(*pj, direction, c);
  };
  for (int attempt = 0; pick.has_value() && attempt < 3; ++attempt) {
    auto r = run_candidate(*pick);
    if (record_if_good(*pick, r)) return r;
    if (attempt == 2) break;
    slots[attempt] = *pick;
    pick = select_candidate_for_point(choice_facts_, point->lon, point->lat, slots);
  }
  const std::optional<std::size_t>& plain = plain_candidate_;
  const std::optional<std::size_t> first = default_candidate_.has_value() ? default_candidate_ : plain;
  if (first.has_value() && *first < cands.size()) {
    auto r = run_candidate(*first);
    if (record_if_good(*first, r)) return r;
  }
  if (default_candidate_.has_value() && plain.has_value()) {
    auto r = run_candidate(*plain);
    if (record_if_good(*plain, r)) return r;
  }
  return engine::apply_operation(operation(), direction, c);
}

OpResult<Coord4> Facade::run(Coord4 c, PointCall call) const {
  const SideCall in_side(call.inverse ? target_side_ : source_side_, settings_.always_xy, call.radians);
  const SideCall out_side(call.inverse ? source_side_ : target_side_, settings_.always_xy, call.radians);

  in_side.exchange(c.x, c.y);
  in_side.to_sense(c.x, c.y, c.z);
  // The point's geographic position (in degrees) only chooses among candidates: with a single operation
  // it is never read, and finding it can cost a whole inverse projection.
  std::optional<PointLL> point;
  if (settings_.per_point) {
    const double to_degrees = in_side.to_degrees();
    point = choice_point(c.x * to_degrees, c.y * to_degrees, c.z, call.inverse);
  }
  // The operations take and give angles in radians.
  in_side.to_operation(c.x, c.y);
  MERIDRA_TRY(Coord4 r, transform_with_candidates(
                            point, c, call.inverse ? engine::Direction::Inverse : engine::Direction::Forward));
  // The flag is read only for a result that is not finite: a finite point pays for no more than before.
  if (!finite3(r) && non_finite_fails_) return common::Err{OpError(OpErrorKind::CoordTransfmGeneric)};
  out_side.from_operation(r.x, r.y, r.z);
  return r;
}

// Flattened: the per-point layers below (axis order, units, candidate choice) are inlined into one
// body, so a point passes one result value up instead of one per layer.
[[gnu::flatten]] FacadeResult<engine::Coord3> Facade::transform_3d(double x, double y, double z,
                                                                   PointCall call) const {
  if (!call.inverse && area_of_use_.has_value() && settings_.area_check == AreaCheck::RejectOutside) {
    const SideCall in_side(source_side_, settings_.always_xy, call.radians);
    double lon = x, lat = y, height = z;
    in_side.exchange(lon, lat);
    in_side.to_sense(lon, lat, height);
    lon *= in_side.to_degrees();
    lat *= in_side.to_degrees();
    if (!crs::box_contains_point(crs::box_of(*area_of_use_), lon, lat)) {
      return common::Err{FacadeError::outside_area_of_use()};
    }
  }
  auto r = run(Coord4{x, y, z, point_time_}, call);
  if (!r.ok()) return common::Err{FacadeError::projection(std::move(r).error())};
  return engine::Coord3{r->x, r->y, r->z};
}

FacadeResult<engine::Coord2> Facade::transform_2d(double x, double y, PointCall call) const {
  auto r = transform_3d(x, y, 0, call);
  if (!r.ok()) return common::Err{std::move(r).error()};
  return engine::Coord2{r->x, r->y};
}

}  // namespace meridra::transformer
