// Per-point candidate selection: a facade keeps every usable candidate as a FacadeCandidate (a compiled
// operation plus the facts the choice needs) and picks, per point, the most accurate candidate whose extent
// contains it, then the smallest extent; a fallback only where no other candidate contains the point, a
// candidate with a ballpark in it only where none made of records alone does, and one made of a superseded
// record only where none it gives way to (crs::gives_way: a record nearer to current) does.
// Building reads the database; choosing allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::transformer {

// A point in degrees, Greenwich-based.
struct PointLL {
  double lon = 0;
  double lat = 0;
};

struct FacadeCandidate {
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
  bool recorded = false;        // crs::CandidateOperation::recorded
  bool uses_grids = false;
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
  bool recorded = false;
};

// Up to two indices of candidates that already failed for the current point.
using ExclusionSlots = std::array<std::optional<std::size_t>, 2>;

engine::OpResult<crs::CompiledOperation> compile_candidate(const crs::CandidateOperation& candidate);
// None when the candidate's text does not compile.
std::optional<FacadeCandidate> make_candidate(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup);
// The same, taking the candidate's compiled operation instead of compiling its text again.
FacadeCandidate make_candidate(crs::CandidateOperation&& candidate, crs::DatabaseLookup* lookup);
// The index of the chosen candidate, or none when no candidate contains the point.
std::optional<std::size_t> select_candidate_for_point(const std::vector<FacadeCandidate>& candidates, double lon,
                                                      double lat, const ExclusionSlots& excluded) noexcept;
// The same choice over the candidates' facts, in the candidates' order.
std::vector<ChoiceFacts> choice_facts_of(const std::vector<FacadeCandidate>& candidates);
std::optional<std::size_t> select_candidate_for_point(const std::vector<ChoiceFacts>& facts, double lon, double lat,
                                                      const ExclusionSlots& excluded) noexcept;

}  // namespace meridra::transformer
