// Crs: a coordinate reference system as a plain value, one of nine kinds (in this order: Geographic,
// Geocentric, Projected, DerivedProjected, Vertical, Compound, Bound, Temporal, Engineering). It owns
// every part, sub-CRSs included. Copies share the parts until one of them is changed (a copy costs a
// count: an operation search hands its CRSs to every candidate it makes), and what comparisons read of a
// CRS is kept with the shared parts. Concurrent reads are safe; setting the identifier or usage, or
// changing the payload, needs the caller to keep other threads out of that copy.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/copy_on_write.hpp"
#include "common/invariant.hpp"
#include "common/published_once.hpp"
#include "crs/conversion.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/datum.hpp"
#include "crs/identifier.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

class Crs;
class ComparedForm;
// Deletes a compared form (crs/compared_form.cpp), which the CRS model does not need to see.
struct DropComparedForm {
  void operator()(const ComparedForm* form) const noexcept;
};

// An owned, never-null child that copies deeply: a bound CRS holds its source and target this way, which
// lets bound CRSs nest.
template <class T>
class Boxed {
 public:
  Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: wraps implicitly
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.checked())) {}
  Boxed(Boxed&& o) noexcept : p_(std::move(o.p_)) {}
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.checked());
    return *this;
  }
  Boxed& operator=(Boxed&& o) noexcept {
    p_ = std::move(o.p_);
    return *this;
  }
  ~Boxed() = default;

  // requires: not moved from.
  T& operator*() { return *checked(); }
  const T& operator*() const { return *checked(); }
  T* operator->() { return checked(); }
  const T* operator->() const { return checked(); }

 private:
  T* checked() const {
    MERIDRA_INVARIANT(p_ != nullptr, "a boxed CRS part was used after being moved from");
    return p_.get();
  }
  std::unique_ptr<T> p_;
};

struct GeodeticCrs {
  GeodeticDatum datum;
  std::string name;
  CoordinateSystem coordinate_system;
  std::optional<Identifier> identifier;
  std::optional<Usage> usage;
};

struct ProjectedCrs {
  GeodeticCrs base;
  std::string name;
  Conversion conversion;
  CoordinateSystem coordinate_system;
  std::optional<Identifier> identifier;
  std::optional<Usage> usage;
};

struct DerivedProjectedCrs {
  ProjectedCrs base;
  std::string name;
  Conversion conversion;  // the deriving conversion
  CoordinateSystem coordinate_system;
  std::optional<Identifier> identifier;
  std::optional<Usage> usage;
};

struct VerticalCrs {
  std::string name;
  VerticalDatum datum;
  CoordinateSystem coordinate_system;
  std::optional<Identifier> identifier;
  std::optional<Usage> usage;
};

struct CompoundCrs {
  std::string name;
  std::vector<Crs> components;  // horizontal first, as read
  std::optional<Identifier> identifier;
  std::optional<Usage> usage;
};

struct BoundCrs {
  std::string name;
  std::optional<Identifier> identifier;
  std::optional<Towgs84> transformation;  // the abridged transformation to the target
  Boxed<Crs> source;
  Boxed<Crs> target;
};

// What a temporal CRS's one value is: a date and time, a count of whole units from the origin, or a
// measure in units from the origin.
enum class TemporalCsKind { DateTime, Count, Measure };

struct TemporalCrs {
  std::string name;
  std::string datum_name;
  std::string origin;  // as written, e.g. "2000-01-01T00:00:00Z"
  std::string unit_name;
  std::optional<Identifier> identifier;
  TemporalCsKind cs_kind = TemporalCsKind::DateTime;
  AxisDirection direction = AxisDirection::Future;  // Future or Past
  // The unit's size in seconds as the text states it ("hour",3600); none where it states no size.
  std::optional<double> unit_factor;
};

struct EngineeringCrs {
  std::string name;
  std::string datum_name;
  std::optional<Identifier> identifier;
  // The kind of coordinate system the text names ("Cartesian", "affine", "ordinal", "polar" ...), and its
  // axes in their order, each with its name, abbreviation, direction and unit (an ordinal axis counts in
  // none: a unit of no name and size 1). A CRS made without them has x east and y north, in metres.
  std::string cs_type = "Cartesian";
  CoordinateSystem coordinate_system = easting_northing_metre_axes();
};

enum class CrsKind {
  Geographic,
  Geocentric,
  Projected,
  DerivedProjected,
  Vertical,
  Compound,
  Bound,
  Temporal,
  Engineering
};

// One axis as the Python face lists it.
struct AxisInfo {
  std::string name;
  std::string abbreviation;
  std::string unit_name;
  double unit_factor = 1.0;
  AxisDirection direction = AxisDirection::Unspecified;
};

// The ellipsoid as the Python face shows it: the built-in keyword ("unknown" without one), a, rf, b.
struct EllipsoidInfo {
  std::string name;
  double a = 0;
  double rf = 0;
  double b = 0;
};

class Crs {
 public:
  // The payload alternatives in kind order; Geographic and Geocentric share GeodeticCrs.
  using Payload = std::variant<GeodeticCrs, GeodeticCrs, ProjectedCrs, DerivedProjectedCrs, VerticalCrs,
                               CompoundCrs, BoundCrs, TemporalCrs, EngineeringCrs>;

  static Crs geographic(GeodeticCrs payload);
  static Crs geocentric(GeodeticCrs payload);
  Crs(ProjectedCrs payload);          // NOLINT: every payload but the geodetic one names its kind
  Crs(DerivedProjectedCrs payload);   // NOLINT
  Crs(VerticalCrs payload);           // NOLINT
  Crs(CompoundCrs payload);           // NOLINT
  Crs(BoundCrs payload);              // NOLINT
  Crs(TemporalCrs payload);           // NOLINT
  Crs(EngineeringCrs payload);        // NOLINT
  // A projected CRS of default parts, made where it stays, for a reader to fill in (a projected CRS is
  // large, and each move of it costs).
  explicit Crs(std::in_place_type_t<ProjectedCrs>);

  CrsKind kind() const noexcept { return static_cast<CrsKind>(payload().index()); }
  const Payload& payload() const noexcept { return shared_.get().payload; }
  // The payload to change, this copy's own (the copies that shared it keep it as it was): the compared
  // form kept so far is dropped. References got from the const payload() before are not to be used after.
  Payload& payload() {
    Shared& own = shared_.mutate();
    own.compared.reset();
    return own.payload;
  }

  // The payload of a kind, or nullptr for another kind.
  const GeodeticCrs* as_geodetic() const noexcept;  // Geographic or Geocentric
  const ProjectedCrs* as_projected() const noexcept;
  const DerivedProjectedCrs* as_derived_projected() const noexcept;
  const VerticalCrs* as_vertical() const noexcept;
  const CompoundCrs* as_compound() const noexcept;
  const BoundCrs* as_bound() const noexcept;
  const TemporalCrs* as_temporal() const noexcept;
  const EngineeringCrs* as_engineering() const noexcept;

  const std::string& name() const;
  const std::optional<Identifier>& identifier() const;
  // The usage of the kinds that have one (none for Bound, Temporal and Engineering).
  const std::optional<Usage>* usage() const;

  // This CRS with bound CRSs replaced by their source, repeatedly.
  const Crs& unbound() const;
  // The CRS whose axes come first: bound CRSs followed, and a compound CRS's first component, repeatedly
  // (a compound without components is its own lead).
  const Crs& leading() const;

  std::optional<std::string> datum_name() const;
  std::optional<EllipsoidInfo> ellipsoid_info() const;
  // The axis at a position of the CRS's own coordinate system (not a base's); a compound CRS has the axes
  // of its components one after the other; bound CRSs are not followed.
  std::optional<AxisInfo> axis_at(std::size_t position) const;
  std::size_t axis_count() const noexcept;
  bool first_axis_is_east() const;
  // Projected -> its base as a Geographic CRS; DerivedProjected -> its base as a Projected CRS.
  std::optional<Crs> base_crs() const;
  // The geodetic CRS under this one (following bound CRSs and projected bases), or nullptr.
  const GeodeticCrs* geodetic_base() const;

  // Same kind and the same meaning: a value places a point alike in both. The axes agree (axes_agree: their
  // order, directions, units and count; a bound CRS's target, which its values are not in, aside), and so do
  // the figures, prime meridians and stated shifts; projected CRSs also need their conversions to compute one
  // map in one linear unit, and a vertical CRS's datum is known by its name alone, in any of its spellings
  // (datum_name_key). Names of CRSs, axes and units, identifiers and usages are not compared.
  static bool is_equivalent(const Crs& a, const Crs& b);
  // The same, with a datum keyword's own null shift (keyword_null_shift) taken as no shift where `shifts` is
  // Aside: the keyword's word, which WKT has no place for.
  enum class KeywordNullShifts { Compared, Aside };
  static bool is_equivalent(const Crs& a, const Crs& b, KeywordNullShifts shifts);
  // What comparisons read of this CRS (crs/compared_form.hpp), made at the first one that asks and kept
  // while the CRS is not changed. Any thread.
  const ComparedForm& compared_form() const;

  void set_identifier(Identifier identifier);
  void clear_identifier() { identifier_slot().reset(); }
  Crs with_identifier(Identifier identifier) &&;
  // Ignored for kinds without a usage.
  void set_usage(std::optional<Usage> usage);

 private:
  explicit Crs(Payload payload) : shared_(std::in_place, std::move(payload)) {}
  template <std::size_t Kind, class... Args>
  explicit Crs(std::in_place_index_t<Kind> kind, Args&&... args)
      : shared_(std::in_place, kind, std::forward<Args>(args)...) {}
  std::optional<Identifier>& identifier_slot();

  // The parts copies share, and what comparisons read of them, made at the first that asks; a change drops it.
  struct Shared {
    Shared() = default;
    template <class... Args>
    explicit Shared(Args&&... args) : payload(std::forward<Args>(args)...) {}
    Shared(const Shared& other) : payload(other.payload) {}
    Payload payload;
    common::PublishedOnce<ComparedForm, DropComparedForm> compared;
  };
  common::CopyOnWrite<Shared> shared_;
};

// The two vertical CRSs' heights are of one datum (or ensemble), whatever their units and directions: by
// the datums' EPSG identifiers where both state one, else by the name in any of its spellings
// (datum_name_key).
bool same_vertical_datum(const VerticalCrs& a, const VerticalCrs& b);
// The two engineering CRSs' values are of one datum, whatever their axes: the datums' names agree. A site's
// datum is known by its name alone; two sites' datums, however alike their names, are joined by no
// operation.
bool same_engineering_datum(const EngineeringCrs& a, const EngineeringCrs& b);

// A two-dimensional Geographic CRS made three-dimensional (ellipsoidal height in metres added), named
// `name` or keeping its own name; a three-axis one is returned as it is. Other kinds: kind Other.
engine::OpResult<Crs> promote_to_3d(const Crs& crs, std::optional<std::string> name = std::nullopt);

// The datum of a Geographic or Geocentric CRS, or of the geodetic CRS under a Projected or DerivedProjected
// one, to change in place; nullptr for other kinds (bound CRSs are not followed).
GeodeticDatum* own_geodetic_datum(Crs& crs);

}  // namespace meridra::crs
