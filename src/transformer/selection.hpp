// Per-point candidate selection: a facade keeps every usable candidate as a FacadeCandidate (a compiled
// operation plus the facts the choice needs) and picks, per point, the most accurate candidate whose extent
// contains it, then the smallest extent; a fallback only where no other candidate contains the point, a
// candidate with a ballpark in it only where none made of records alone does, one made of a superseded
// record only where none it gives way to (crs::gives_way: a record nearer to current, or as accurate and
// current where it is superseded elsewhere) does, and a route through WGS 84 only where its records are the
// ones its two datums take to WGS 84 alone there (RouteLegs).
// Building reads the database; choosing allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/hub_legs.hpp"
#include "engine/core/op_error.hpp"
#include "transformer/lazy_operation.hpp"

namespace meridra::transformer {

struct RouteLegs;

// A point in degrees, Greenwich-based.
struct PointLL {
  double lon = 0;
  double lat = 0;
};

struct FacadeCandidate {
  // Compiled at the build, or only prepared (its text and CRSs), then compiled by `lazy` when a point
  // first takes it: run it through runnable().
  crs::CompiledOperation operation;
  std::optional<crs::GeoBox> extent;
  std::optional<double> accuracy;
  std::string name;
  double area_key = 0;  // larger means a larger extent
  bool offshore = false;
  bool no_extent = false;
  bool preferred = false;
  std::uint8_t fallback = 0;  // the candidate's mark (crs::CandidateOperation::fallback)
  bool ballpark = false;
  std::uint8_t superseded = 0;  // the candidate's generation (crs::CandidateOperation::superseded)
  bool superseded_elsewhere = false;  // crs::CandidateOperation::superseded_elsewhere
  bool recorded = false;              // crs::CandidateOperation::recorded
  bool uses_grids = false;
  std::shared_ptr<const LazyOperation> lazy;  // set where `operation` is only prepared
  // A route through WGS 84 (crs::HubRoute): its legs' records, shared by the candidates of the route, and
  // the two it joins; none for a candidate of another kind.
  std::shared_ptr<const RouteLegs> legs;
  std::uint16_t leg_source = 0, leg_target = 0;

  // The operation to run; nullptr where it compiles only now and does not (the candidate serves no point).
  const engine::Pj* runnable() const { return lazy != nullptr ? lazy->get() : &operation.operation; }
};

// What the choice reads of a candidate. A facade keeps these side by side, apart from the compiled
// operations, so that choosing for a point reads a few cache lines rather than one per candidate.
struct ChoiceFacts {
  std::optional<crs::GeoBox> extent;
  std::optional<double> accuracy;
  double area_key = 0;
  bool offshore = false;
  bool no_extent = false;
  bool preferred = false;
  std::uint8_t fallback = 0;
  bool ballpark = false;
  std::uint8_t superseded = 0;
  bool superseded_elsewhere = false;
  bool recorded = false;
  std::shared_ptr<const RouteLegs> legs;
  std::uint16_t leg_source = 0, leg_target = 0;
};

// The records of each side of a route through WGS 84, in their ranking's order (crs::HubLegs): a candidate
// of the route runs a point only where its two records are the ones the choice takes there among their
// sides' records, the choice each side's datum makes to WGS 84 alone.
struct RouteLegs {
  std::vector<ChoiceFacts> source, target;
};

// The legs of the routes among one facade's candidates, each made once for all its candidates.
class RouteLegsMade {
 public:
  std::shared_ptr<const RouteLegs> of(const crs::HubLegs& legs, crs::DatabaseLookup* lookup);

 private:
  std::vector<std::pair<const crs::HubLegs*, std::shared_ptr<const RouteLegs>>> made_;
};

// Up to two indices of candidates that already failed for the current point.
using ExclusionSlots = std::array<std::optional<std::size_t>, 2>;

engine::OpResult<crs::CompiledOperation> compile_candidate(const crs::CandidateOperation& candidate);
// None when the candidate's text does not compile.
std::optional<FacadeCandidate> make_candidate(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup);
// The same, taking the candidate's compiled operation instead of compiling its text again; a candidate the
// search left prepared is compiled when a point first takes it. The legs of a route through WGS 84 are
// taken from `legs` where given, so that the candidates of one route share them.
FacadeCandidate make_candidate(crs::CandidateOperation&& candidate, crs::DatabaseLookup* lookup,
                               RouteLegsMade* legs = nullptr);
// What the choice reads of a candidate.
ChoiceFacts choice_facts_of(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup,
                            RouteLegsMade* legs = nullptr);
// The index of the chosen candidate, or none when no candidate contains the point.
std::optional<std::size_t> select_candidate_for_point(const std::vector<FacadeCandidate>& candidates, double lon,
                                                      double lat, const ExclusionSlots& excluded) noexcept;
// The same choice over the candidates' facts, in the candidates' order.
std::vector<ChoiceFacts> choice_facts_of(const std::vector<FacadeCandidate>& candidates);
std::optional<std::size_t> select_candidate_for_point(const std::vector<ChoiceFacts>& facts, double lon, double lat,
                                                      const ExclusionSlots& excluded) noexcept;

}  // namespace meridra::transformer
