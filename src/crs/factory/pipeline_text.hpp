// Pipeline text: joining step texts into a pipeline, inverting a step or a pipeline, and the CRS-to-CRS
// pipeline through the two datums' towgs84 shifts. Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Empty texts are dropped; no step left gives the noop pipeline.
std::string pipeline_from_steps(const std::vector<std::string>& steps);
// Adds or removes one "+inv" (on a pipeline: in front of its first "+step"); a step that runs one way
// only ("+omit_fwd", "+omit_inv") then runs the other way only.
std::string invert_step_text(std::string_view text);
// The chain reversed, every text inverted.
std::vector<std::string> invert_step_texts(const std::vector<std::string>& steps);
// One pipeline running `before`, then the operation of `text` (one step or a pipeline, inverted or not),
// then `after`. The steps of `text` are carried over one by one, since a pipeline does not nest in a
// pipeline; an inverted pipeline is written as its steps reversed and each inverted. Empty texts are dropped.
std::string pipeline_around(const std::vector<std::string>& before, std::string_view text,
                            const std::vector<std::string>& after);
// The steps of `text` (one step or a pipeline, inverted or not) in the order they run, each one text, for
// setting into a larger pipeline step by step; none for a pipeline with options of its own beside its steps.
std::optional<std::vector<std::string>> pipeline_step_texts(std::string_view text);

// The steps that run `shift` (a datum shift through geocentric coordinates, which moves the height too)
// between CRSs without heights: the caller's third value is given back as it came, and the shift runs at
// it. Run one way, the shift runs as written; run the other way, the inverse is the exact inverse of that
// at the same height: it runs again at the height the shift reaches from a first inverse, rather than at
// the height at hand, which differs from it by as much as the shift moves heights (a shift by hundreds of
// metres came back millimetres off). The way that runs as written is the record's own (`against_record`:
// `shift` runs its record backwards), so that a transformer and the one built the other way are one
// another's exact inverse. A shift that keeps the height (a projection, a grid of longitude and latitude
// offsets) runs as written both ways. Empty texts are dropped.
// `exact` false: the shift runs at the height at hand both ways, as written one way and inverted the other.
std::vector<std::string> height_kept_steps(const std::vector<std::string>& shift, bool against_record, bool exact);

// Whether the steps, read as text, come after their inverse: of a route and its inverse written as steps,
// exactly one does (unless the two read the same), whichever way each was built.
bool reads_after_inverse(const std::vector<std::string>& steps);

// The geographic 3D CRS on a geodetic CRS's datum, without an identifier: the longitude, latitude and
// ellipsoidal height that a geocentric CRS's X, Y, Z are on its ellipsoid.
Crs geographic_3d_on_datum(const GeodeticCrs& geodetic);

// A geocentric CRS whose X axis points to a prime meridian other than Greenwich's holds the cartesian form of
// the longitude from that meridian, the latitude and the ellipsoidal height of the geographic 3D CRS on its
// datum, meridian and all: every operation between CRSs takes it as that CRS (`geographic`), as it takes a
// geographic CRS's meridian, through the conversion from its X, Y, Z to that CRS's values (`to_geographic`)
// or back (`from_geographic`). None for any other CRS, and where `other` is a geocentric CRS of the same
// datum, whose X, Y, Z turn with it and nothing moves.
struct MeridianTwin {
  Crs geographic;
  std::string to_geographic;
  std::string from_geographic;
};
std::optional<MeridianTwin> meridian_twin(const Crs& crs, const Crs& other);

// Kind Other when either CRS has no geodetic base; otherwise the engine's compile result. Without a
// towgs84 shift, longitude, latitude and height carry over unchanged (to and from a geocentric CRS, on its
// ellipsoid).
engine::OpResult<CompiledOperation> crs_to_crs_pipeline(const Crs& source, const Crs& target);
// The same pipeline, only prepared (compile_prepared compiles it).
engine::OpResult<CompiledOperation> crs_to_crs_prepared(const Crs& source, const Crs& target);

}  // namespace meridra::crs
