// The vertical part of an operation between a compound CRS (horizontal + height) and a CRS with heights of
// its own (a geographic CRS's ellipsoidal heights, a vertical CRS, another compound CRS): which CRSs its
// heights are searched between, the steps that run a height operation where the pipeline holds the point in
// some horizontal CRS, and the record of a horizontal candidate joined with a vertical one. Pure functions
// of their arguments; the lookup, when given, is used from the calling thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"

namespace meridra::crs {

// The CRS whose heights a side of a compound pair carries: a compound CRS's vertical component, a
// geographic CRS itself (its ellipsoidal heights), a vertical CRS itself. None for every other kind and for
// a compound CRS that is not one horizontal and one vertical CRS, or whose horizontal part is no
// geographic or projected CRS.
std::optional<Crs> height_side(const Crs& crs);

// Whether the vertical CRSs of codes `a` and `b` count heights from one surface: the same CRS, or two of
// one vertical datum that differ in the unit or the direction of their axis alone (NAVD88 height in metres
// and in feet, a height and a depth). Between such heights nothing but the unit or the sign changes.
bool one_vertical_datum(const std::string& a, const std::string& b, DatabaseLookup& lookup);

// What a height operation takes and gives: heights of two gravity-related surfaces, or ellipsoidal heights
// and gravity-related ones, one way or the other. An operation stated from a geographic CRS may move the
// point to another datum on the way (a datum shift before a geoid height): its inverse has to be run where
// the stated operation puts the point.
enum class HeightChange { Between, FromEllipsoidal, ToEllipsoidal };

// The steps that run `body` (a height operation) where `path` takes the point, keeping the height `body`
// gave. Run inverse, they take the point along `path` first, with the height at hand, so that the way back
// runs at the position the way there ran at: a height taken there and back comes back as it was. The
// horizontal values are left where `path` takes them forward: the caller sets them aside around these
// steps and gives them back.
std::vector<std::string> height_where_path_leads(const std::vector<std::string>& path,
                                                const std::vector<std::string>& body);

// The steps that run the height operation of `text` on a point held in the coordinates of `at` (a
// geographic or projected CRS): the horizontal values set aside, turned into longitude and latitude from
// Greenwich in radians for the operation, then given back unchanged, whatever the operation did to them;
// in both directions of the pipeline the operation sees longitude and latitude. Between ellipsoidal and
// gravity-related heights, the way back from the gravity-related height runs at the position the
// operation from the ellipsoidal height reaches, found by running that first with the height at hand.
// None where `at` is of another kind, or `text` is a pipeline with options of its own.
std::optional<std::vector<std::string>> vertical_step_texts(const Crs& at, std::string_view text,
                                                            HeightChange change);

// The name of the area where the candidate holds: its area's, or its record's extent's; none when unknown.
std::optional<std::string> area_name(const CandidateOperation& c, DatabaseLookup& lookup);

// The candidate of `horizontal` joined with `vertical`, running as `op`: both names, the sum of the
// accuracies when both are known, the grids of both, the area common to both (either one's alone when the
// other's is unknown) named by the first of the two that names its area, ballpark when the horizontal one is,
// superseded as the later generation of the two, recorded between the datums where both are, and a route
// through WGS 84 where the horizontal one is (crs::HubRoute).
CandidateOperation joined_record(const CandidateOperation& horizontal, const CandidateOperation& vertical,
                                 CompiledOperation op, DatabaseLookup& lookup);

}  // namespace meridra::crs
