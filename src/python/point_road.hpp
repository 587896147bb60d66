// The road every transformed point takes from Python: the direction parsed once per call, then the
// facade (which owns axis order, angle units and the pipeline's ends) for each point
// (transform_one_point), then the errcheck rule (finish_point_result). Both touch no Python object and
// allocate nothing on success, so the batch loop runs them with the interpreter lock released.
#pragma once

#include <optional>
#include <string>

#include "common/result.hpp"
#include "engine/core/coord.hpp"
#include "python/binding/pending_error.hpp"
#include "transformer/facade.hpp"

namespace meridra::python {

struct Direction {
  bool inverse = false;
  bool identity = false;  // wins over inverse
};

// None gives forward; otherwise "FORWARD", "INVERSE", "IDENT" or "IDENTITY" in any ASCII case, or a
// ProjError naming the upper-cased text.
common::Result<Direction, PendingError> parse_direction(const std::optional<std::string>& text);

using PointOutcome = common::Result<engine::Coord3, transformer::FacadeError>;

// One point through the facade; the identity direction returns it unchanged. A two-dimensional point
// runs with a height of 0 and comes back with one. A point with a NaN among its values (a missing value)
// comes back as NaN in every value, not as a failed point's infinities.
PointOutcome transform_one_point(const transformer::Facade& f, engine::Coord3 p, bool three_d, Direction direction,
                                 bool radians);

// Whether x or y (or z of a three-dimensional point) is NaN: a missing value, not a place.
bool has_nan(const engine::Coord3& c, bool three_d) noexcept;
// What a point with a missing value gives: NaN in each value (z 0 for a two-dimensional point).
engine::Coord3 nan_point(bool three_d) noexcept;

// Whether x, y (and z for a three-dimensional point) are all finite: what errcheck asks of a result.
bool finite_point(const engine::Coord3& c, bool three_d) noexcept;

// The errcheck rule: a message for a failed (errcheck) or non-finite point, else the values to return;
// a failure without errcheck becomes infinities.
common::Result<engine::Coord3, std::string> finish_point_result(const PointOutcome& outcome, bool three_d,
                                                               bool errcheck);

}  // namespace meridra::python
