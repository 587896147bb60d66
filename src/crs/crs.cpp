/*
 * Builds, reads and edits a Crs, whose payload is a variant with one alternative for each CrsKind.
 * Constructors and factories place the payload by index, and the as_ accessors hand out a pointer
 * to it or null. Most queries are built on those accessors, some first stepping through bound CRSs
 * to the source or down to a geodetic base. Edits go through the non-const payload(), which gives
 * this copy its own parts and drops the kept compared form, so pointers and references taken
 * earlier must not be used afterwards.
 */
#include "crs/crs.hpp"

#include <type_traits>

namespace meridra::crs {

namespace {

// Holds only while CrsKind and the alternatives of Crs::Payload are in the same order; kind()
// casts the index back the same way. A new kind has to go in at the same place in both.
constexpr std::size_t index_of(CrsKind kind) { return static_cast<std::size_t>(kind); }

// Fetches by index because GeodeticCrs occurs twice in the variant, and std::get_if by type does
// not compile for a repeated type.
template <CrsKind K>
const auto* payload_if(const Crs::Payload& p) noexcept {
  return std::get_if<index_of(K)>(&p);
}

}  // namespace

// The geodetic kinds need named factories, since the payload's type cannot tell Geographic from
// Geocentric.
Crs Crs::geographic(GeodeticCrs payload) {
  return Crs(std::in_place_index<index_of(CrsKind::Geographic)>, std::move(payload));
}
Crs Crs::geocentric(GeodeticCrs payload) {
  return Crs(std::in_place_index<index_of(CrsKind::Geocentric)>, std::move(payload));
}
Crs::Crs(ProjectedCrs p) : Crs(std::in_place_index<index_of(CrsKind::Projected)>, std::move(p)) {}
Crs::Crs(std::in_place_type_t<ProjectedCrs>) : Crs(std::in_place_index<index_of(CrsKind::Projected)>) {}
Crs::Crs(DerivedProjectedCrs p)
    : Crs(std::in_place_index<index_of(CrsKind::DerivedProjected)>, std::move(p)) {}
Crs::Crs(VerticalCrs p) : Crs(std::in_place_index<index_of(CrsKind::Vertical)>, std::move(p)) {}
Crs::Crs(CompoundCrs p) : Crs(std::in_place_index<index_of(CrsKind::Compound)>, std::move(p)) {}
Crs::Crs(BoundCrs p) : Crs(std::in_place_index<index_of(CrsKind::Bound)>, std::move(p)) {}
Crs::Crs(TemporalCrs p) : Crs(std::in_place_index<index_of(CrsKind::Temporal)>, std::move(p)) {}
Crs::Crs(EngineeringCrs p) : Crs(std::in_place_index<index_of(CrsKind::Engineering)>, std::move(p)) {}

const GeodeticCrs* Crs::as_geodetic() const noexcept {
  if (auto* g = payload_if<CrsKind::Geographic>(payload())) return g;
  return payload_if<CrsKind::Geocentric>(payload());
}
const ProjectedCrs* Crs::as_projected() const noexcept { return payload_if<CrsKind::Projected>(payload()); }
const DerivedProjectedCrs* Crs::as_derived_projected() const noexcept {
  return payload_if<CrsKind::DerivedProjected>(payload());
}
const VerticalCrs* Crs::as_vertical() const noexcept { return payload_if<CrsKind::Vertical>(payload()); }
const CompoundCrs* Crs::as_compound() const noexcept { return payload_if<CrsKind::Compound>(payload()); }
const BoundCrs* Crs::as_bound() const noexcept { return payload_if<CrsKind::Bound>(payload()); }
const TemporalCrs* Crs::as_temporal() const noexcept { return payload_if<CrsKind::Temporal>(payload()); }
const EngineeringCrs* Crs::as_engineering() const noexcept { return payload_if<CrsKind::Engineering>(payload()); }

// The lambda's stated return type matters: without it the name would be returned by value, and the
// caller would get a reference to a temporary. Every alternative must have a `name` field, as it
// must an `identifier` for the two methods below.
const std::string& Crs::name() const {
  return std::visit([](const auto& p) -> const std::string& { return p.name; }, payload());
}

const std::optional<Identifier>& Crs::identifier() const {
  return std::visit([](const auto& p) -> const std::optional<Identifier>& { return p.identifier; }, payload());
}

// Merely asking for the slot detaches this copy and drops its compared form, even if nothing is
// then written.
std::optional<Identifier>& Crs::identifier_slot() {
  return std::visit([](auto& p) -> std::optional<Identifier>& { return p.identifier; }, payload());
}

const std::optional<Usage>* Crs::usage() const {
  return std::visit(
      [](const auto& p) -> const std::optional<Usage>* {
        // A null result means the kind has no usage field; a pointer to an empty optional means it
        // has one that is not filled in.
        if constexpr (requires { p.usage; }) {
          return &p.usage;
        } else {
          return nullptr;
        }
      },
      payload());
}

const Crs& Crs::unbound() const {
  // Walks by pointer without copying, so the result lives inside this CRS and lasts no longer than
  // it does.
  const Crs* c = this;
  while (const BoundCrs* b = c->as_bound()) c = &*b->source;
  return *c;
}

const Crs& Crs::leading() const {
  const Crs* c = &unbound();
  while (const CompoundCrs* compound = c->as_compound()) {
    // Without this, front() would be called on an empty vector. In the other case bound CRSs are
    // stripped at every step: a bound compound whose first component is a bound projected CRS
    // leads to that projected CRS.
    if (compound->components.empty()) break;
    c = &compound->components.front().unbound();
  }
  return *c;
}

GeodeticDatum* own_geodetic_datum(Crs& crs) {
  // The non-const payload() detaches `crs` before its kind is known, so this happens even when the
  // answer is null. Write through the returned pointer before copying or comparing `crs`, or the
  // change reaches parts already shared or a compared form already made.
  auto& payload = crs.payload();
  if (auto* g = std::get_if<index_of(CrsKind::Geographic)>(&payload)) return &g->datum;
  if (auto* g = std::get_if<index_of(CrsKind::Geocentric)>(&payload)) return &g->datum;
  if (auto* p = std::get_if<ProjectedCrs>(&payload)) return &p->base.datum;
  if (auto* d = std::get_if<DerivedProjectedCrs>(&payload)) return &d->base.base.datum;
  return nullptr;
}

const GeodeticCrs* Crs::geodetic_base() const {
  // Follows bound CRSs but does not enter a compound, so datum_name() and ellipsoid_info(), which
  // rely on this, have no answer for a compound CRS.
  const Crs& c = unbound();
  if (const GeodeticCrs* g = c.as_geodetic()) return g;
  if (const ProjectedCrs* p = c.as_projected()) return &p->base;
  if (const DerivedProjectedCrs* d = c.as_derived_projected()) return &d->base.base;
  return nullptr;
}

std::optional<std::string> Crs::datum_name() const {
  const GeodeticCrs* g = geodetic_base();
  if (g == nullptr) return std::nullopt;
  return g->datum.name;
}

std::optional<EllipsoidInfo> Crs::ellipsoid_info() const {
  const GeodeticCrs* g = geodetic_base();
  if (g == nullptr) return std::nullopt;
  const GeodeticDatum& d = g->datum;
  // The figure as it was defined (a stated 298.257223563 stays that), as the PROJ and WKT writers give it.
  const engine::Ellipsoid& e = d.ellipsoid;
  return EllipsoidInfo{d.ellipsoid_keyword.value_or("unknown"), e.a, e.defining_rf(), e.defining_b()};
}

namespace {

// The CRS's own coordinate system: projected CRSs answer with theirs, never their base's.
const CoordinateSystem* own_coordinate_system(const Crs& crs) noexcept {
  if (const GeodeticCrs* g = crs.as_geodetic()) return &g->coordinate_system;
  if (const ProjectedCrs* p = crs.as_projected()) return &p->coordinate_system;
  if (const DerivedProjectedCrs* d = crs.as_derived_projected()) return &d->coordinate_system;
  if (const VerticalCrs* v = crs.as_vertical()) return &v->coordinate_system;
  if (const EngineeringCrs* e = crs.as_engineering()) return &e->coordinate_system;
  // Compound, bound and temporal CRSs end here. The callers handle compounds beforehand; the other
  // two count as having no axes.
  return nullptr;
}

}  // namespace

std::size_t Crs::axis_count() const noexcept {
  if (const CompoundCrs* c = as_compound()) {
    std::size_t n = 0;
    for (const Crs& part : c->components) n += part.axis_count();
    return n;
  }
  const CoordinateSystem* cs = own_coordinate_system(*this);
  return cs == nullptr ? 0 : cs->axes.size();
}

std::optional<AxisInfo> Crs::axis_at(std::size_t position) const {
  if (const CompoundCrs* c = as_compound()) {
    for (const Crs& part : c->components) {
      // With components of 2 and 1 axes, position 2 is not below 2, becomes 0, and finds the
      // second component's only axis; position 3 becomes 1, then 0, and ends in none. The
      // subtraction cannot wrap, as position is at least n there.
      const std::size_t n = part.axis_count();
      if (position < n) return part.axis_at(position);
      position -= n;
    }
    return std::nullopt;
  }
  const CoordinateSystem* cs = own_coordinate_system(*this);
  if (cs == nullptr || position >= cs->axes.size()) return std::nullopt;
  const Axis& axis = cs->axes[position];
  return AxisInfo{axis.name, axis.abbreviation, axis.unit.name, axis.unit.factor, axis.direction};
}

bool Crs::first_axis_is_east() const {
  switch (kind()) {
    case CrsKind::Geographic: {
      // The switch has settled the kind, so the accessor's pointer is used without a null test,
      // here and in the cases below.
      const auto& axes = as_geodetic()->coordinate_system.axes;
      // A longitude counted west comes first as one counted east does.
      return axes.empty() || axes.front().direction == AxisDirection::East ||
             axes.front().direction == AxisDirection::West;
    }
    case CrsKind::Projected:
    case CrsKind::DerivedProjected:
      return true;
    case CrsKind::Compound: {
      const auto& components = as_compound()->components;
      return !components.empty() && components.front().first_axis_is_east();
    }
    case CrsKind::Bound:
      // Bound CRSs are followed to their source here, unlike in axis_at and axis_count.
      return as_bound()->source->first_axis_is_east();
    default:
      return false;
  }
}

std::optional<Crs> Crs::base_crs() const {
  // Looks through bound CRSs first, so a bound projected CRS gives its source's base. The base is
  // returned as a copy, independent of this CRS.
  const Crs& c = unbound();
  if (const ProjectedCrs* p = c.as_projected()) return Crs::geographic(p->base);
  if (const DerivedProjectedCrs* d = c.as_derived_projected()) return Crs(d->base);
  return std::nullopt;
}

void Crs::set_identifier(Identifier identifier) { identifier_slot() = std::move(identifier); }

Crs Crs::with_identifier(Identifier identifier) && {
  set_identifier(std::move(identifier));
  return std::move(*this);
}

void Crs::set_usage(std::optional<Usage> usage) {
  std::visit(
      [&](auto& p) {
        // The test discards the assignment for kinds without a usage field, where it would not
        // compile. The visit still goes through the non-const payload(), so the compared form is
        // dropped for those kinds too.
        if constexpr (requires { p.usage; }) p.usage = std::move(usage);
      },
      payload());
}

engine::OpResult<Crs> promote_to_3d(const Crs& crs, std::optional<std::string> name) {
  // Bound CRSs are not looked through: one over a geographic CRS is refused like any other kind.
  // Past this test as_geodetic() cannot be null.
  if (crs.kind() != CrsKind::Geographic) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  const GeodeticCrs& g = *crs.as_geodetic();
  // A CRS that already has three axes comes back before `name` is looked at, and so keeps its own.
  if (g.coordinate_system.axes.size() == 3) return crs;
  // Changes are made to a copy of the payload, so `crs` and the copies sharing its parts keep
  // their axes.
  GeodeticCrs promoted = g;
  if (name.has_value()) promoted.name = std::move(*name);
  promoted.coordinate_system = geographic_3d_axes();
  return Crs::geographic(std::move(promoted));
}

}  // namespace meridra::crs
