// The two records the operation factory passes between its parts: the caller's OperationOptions and
// CandidateOperation, one possible operation between two CRSs. Plain values; a candidate is owned by the
// list that holds it and moved, never shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/geo_box.hpp"

namespace meridra::crs {

struct OperationOptions {
  std::optional<double> max_accuracy;     // metres; known worse accuracies are dropped
  std::optional<GeoBox> area_of_interest;  // degrees
  bool ensure_area_coverage = true;       // add the ballpark candidate when nothing covers the pair's area
  bool discard_superseded = true;
  bool allow_missing_grids = false;
  // Set for the search of a compound pair's horizontal parts, around which the pair's height is set aside:
  // a datum shift between CRSs without heights that moves heights comes back as the exact inverse of its
  // way there at that height (height_kept_steps). Between CRSs without heights alone each way runs the
  // shift at the height at hand, as the guidance has it for two-dimensional CRSs.
  bool exact_way_back = false;
};

// The records of the two sides of routes through WGS 84 (hub_legs.hpp).
struct HubLegs;

// Which record of each side a candidate through WGS 84 joins: indices into its legs' lists.
struct HubRoute {
  std::shared_ptr<const HubLegs> legs;  // none for a candidate of another kind
  std::uint16_t source = 0, target = 0;
};

struct CandidateOperation {
  std::optional<double> accuracy;  // metres; none = unknown
  crs::CompiledOperation operation;
  std::string name;
  std::vector<CandidateOperation> steps;  // the parts of a concatenated operation
  std::vector<std::string> grid_names;
  std::string method;
  std::optional<std::string> extent_code;
  std::optional<crs::Usage> area_of_use;
  bool ballpark = false;
  // Runs a point only where no candidate of a lower mark (of the same ballpark flag) holds it, however
  // accurate it is; 0 for most. A route to heights with a ballpark on its way (1), and beside a geographic
  // CRS a compound candidate whose horizontal values come through the datum its heights are recorded on,
  // beyond the areas of the direct routes (2, and 3 with such a route to the heights).
  std::uint8_t fallback = 0;
  // Made of a record the dataset marks as superseded, by a record of any kind between any CRSs (a Helmert
  // record by a grid record, a geoid model by one recorded on another datum: GEOID99 on NAD83(HARN),
  // succeeded in turn up to GEOID18 on NAD83(2011)): the record's generation (crs::SupersededSet), the
  // highest of its records' for a candidate of several; 0 for current records. It gives way (giving_way.hpp)
  // wherever a candidate of a lower generation holds the point, however accurate it is; elsewhere it is a
  // chain of records as any other, better than the ballpark. Among routes to heights through several datums
  // it is dropped where a current one holds its whole area.
  std::uint8_t superseded = 0;
  // Made of a record the dataset supersedes by records between other datums alone (Segara to WGS 84 (4) by
  // ITRF2014 to Segara (1)): between its own datums no successor stands for it, and it ranks as a current
  // record by its accuracy, giving way (giving_way.hpp) only where a candidate of its generation without
  // this mark holds the point and is at least as accurate.
  bool superseded_elsewhere = false;
  // A record (or concatenated operation) the dataset states between the two CRSs' datums, run as it
  // stands, rather than a route joined here of records through other datums: a superseded one gives way
  // only to such records, and keeps its place by accuracy against routes (IGN72 Grande Terre to RGNC91-93
  // (3), 0.1 m, whose grid successors are missing, against the current records through WGS 84, 3 m).
  bool recorded = false;
  // Left prepared by the search, as a superseded record's candidate is, and compiled when a point first
  // takes it: a candidate of Helmert records alone, a record between the datums or a route joined here
  // through WGS 84 of a record on each side. A pair may have dozens (ED50 to ETRS89, NAD27 to WGS 84), each
  // holding its own area, of which a point takes one; their steps are the CRSs' own and Helmert steps of the
  // dataset's parameters, which compile wherever the CRSs' do.
  bool compiled_when_chosen = false;
  // Whether the candidate runs its one record against the record's direction; none where it is not one
  // record's. Where the way back has to be the exact inverse of the way there (a compound pair's height set
  // aside around a shift that moves heights), the record's own direction is the one that runs as written,
  // as it does between CRSs without heights.
  std::optional<bool> against_record;
  // A route joined through WGS 84 of a record on each side: a point it holds takes it only where each of
  // the two is the record its side's datum takes to WGS 84 alone there. Kept by the candidates made of it
  // (the route's frames, its heights beside it).
  HubRoute hub_route;
};

// What candidate names add to the names of the records they are made of: a candidate of several records
// joins their names, one run against its record's direction is named as the record's inverse, and the
// routes through WGS 84 say so after the records' names.
inline constexpr const char* kJoinedNames = " + ";
inline constexpr const char* kInverseName = "Inverse of ";
inline constexpr const char* kViaHubName = " (via hub 4326)";
inline constexpr const char* kToHubName = " (to WGS 84 hub)";

// The code of the CRS's own identifier when its authority is exactly "EPSG".
std::optional<std::string> epsg_code(const crs::Crs& crs);

}  // namespace meridra::crs
