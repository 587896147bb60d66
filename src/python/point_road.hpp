// The road every transformed point takes: the direction parsed once per call, then for each point the
// facade (which owns axis order and angle units) or the pipeline with its ends' units (transform_one_point),
// then the errcheck rule (finish_point_result). Both touch no Python object and allocate nothing on
// success, so the batch loops run them with the interpreter lock released.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"
#include "python/binding/pending_error.hpp"
#include "python/transformer.hpp"

namespace meridra::python {

struct Direction {
  bool inverse = false;
  bool identity = false;  // wins over inverse
};

// None gives forward; otherwise "FORWARD", "INVERSE", "IDENT" or "IDENTITY" in any ASCII case, or a
// ProjError naming the upper-cased text.
common::Result<Direction, PendingError> parse_direction(const std::optional<std::string>& text);

// Why a point could not be transformed.
struct PointError {
  bool outside_area = false;  // otherwise a projection error carrying `error`
  engine::OpError error;
  std::string text() const;
};

using PointOutcome = common::Result<engine::Coord3, PointError>;

PointOutcome transform_one_point(const PyTransformer& t, engine::Coord3 p, bool three_d, Direction direction,
                                 bool radians);

// transform_one_point with the per-call choices (backend, direction, axis swaps, unit changes) made
// once, for loops over many points of one call. Holds a reference to the transformer.
class PreparedRoad {
 public:
  PreparedRoad(const PyTransformer& t, bool three_d, Direction direction, bool radians);
  PointOutcome run(engine::Coord3 p) const;
  // run over n points of the call's arrays in place (zs null for a two-dimensional call), in blocks;
  // a point that fails keeps its error in `failures` and leaves its values undefined.
  void run_block(double* xs, double* ys, double* zs, std::size_t n,
                 std::vector<std::pair<std::size_t, PointError>>& failures) const;

 private:
  const PipelineProgram* pipeline_ = nullptr;
  const transformer::Facade* facade_ = nullptr;
  bool three_d_ = false;
  bool identity_ = false;
  bool inverse_ = false;
  bool radians_ = false;
  bool in_scale_ = false;   // pipeline input angles change unit before the run
  bool out_scale_ = false;  // pipeline output angles change unit after it
};

// Whether x, y (and z for a three-dimensional point) are all finite: what errcheck asks of a result.
bool finite_point(const engine::Coord3& c, bool three_d) noexcept;

// The errcheck rule: a message for a failed (errcheck) or non-finite point, else the values to return;
// a failure without errcheck becomes infinities.
common::Result<engine::Coord3, std::string> finish_point_result(const PointOutcome& outcome, bool three_d,
                                                               bool errcheck);

}  // namespace meridra::python
