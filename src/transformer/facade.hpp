// Facade: the transformer every coordinate passes through. build_facade gathers the candidate operations
// between two CRSs once; build_pipeline_facade wraps one compiled pipeline, whose two ends stand for the
// CRSs. transform_3d / transform_2d then run one point at a time in either direction, choosing a candidate
// by the point's position, retrying and falling back when one fails, and recording the name of the one
// that worked; transform_block runs many. The facade alone decides how points come and go: which sides
// are angular (geographic, or a compound led by a geographic CRS; for a pipeline, an end that takes
// radians), the axis order of each side, and degrees or radians per call.
// Thread-safety: a built facade may be used from many threads at once through const methods; the only
// shared mutable state is the last-operation record, guarded by its own mutex. Per-point work allocates
// nothing except the copied name when a candidate succeeds (and the text of an error).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/kept_database_codes.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/pj.hpp"
#include "transformer/choice_grid.hpp"
#include "transformer/point_side.hpp"
#include "transformer/selection.hpp"

namespace meridra::transformer {

// "coordinate is outside the area of use" or "projection error: {}".
class FacadeError {
 public:
  static FacadeError outside_area_of_use() { return FacadeError(std::nullopt); }
  static FacadeError projection(engine::OpError e) { return FacadeError(std::move(e)); }

  bool is_outside_area_of_use() const noexcept { return !error_.has_value(); }
  // The engine error of a projection error; none for an outside point.
  const std::optional<engine::OpError>& op_error() const noexcept { return error_; }
  std::string text() const;

 private:
  explicit FacadeError(std::optional<engine::OpError> e) : error_(std::move(e)) {}
  std::optional<engine::OpError> error_;
};

template <class T>
using FacadeResult = common::Result<T, FacadeError>;

// Where each side's identification is kept (a CRS object's), or nullptr for a side that keeps none.
struct KeptIdentifications {
  crs::KeptDatabaseCodes* source = nullptr;
  crs::KeptDatabaseCodes* target = nullptr;
};

// The levels of build diagnostics: no operation found, and a ballpark operation chosen.
enum class DiagnosticLevel : std::uint8_t { Error = 1, Notice = 2 };
// Which levels reach the receiver: errors while the threshold is at most ErrorsAndNotices, notices unless it
// is Nothing.
enum class DiagnosticThreshold : std::uint8_t { Everything = 0, ErrorsAndNotices = 1, NoticesOnly = 2, Nothing = 3 };

// Optional receiver of build diagnostics.
struct DiagnosticsSink {
  std::function<void(DiagnosticLevel level, const std::string& message)> receiver;
  DiagnosticThreshold threshold = DiagnosticThreshold::Everything;
};

struct OperationSummary {
  std::optional<double> accuracy;
  std::string name;
  std::string method;
  std::vector<std::string> grid_names;
  bool ballpark = false;
};

// Whether forward points are tested against area_of_use before they run.
enum class AreaCheck : std::uint8_t { None, RejectOutside };

struct FacadeSettings {
  bool per_point = false;  // set at build: more than one candidate to choose from per point
  // Points come and go east value first; otherwise in each side's own axis order (a side whose first
  // axis is not east has its first two values exchanged, a geocentric side never).
  bool always_xy = true;
  AreaCheck area_check = AreaCheck::None;
};

// How one call presents its points.
struct PointCall {
  bool inverse = false;  // from the target CRS to the source CRS
  bool radians = false;  // angles of angular sides in radians rather than degrees
};

class Facade {
 public:
  Facade(Facade&&) = default;
  Facade& operator=(Facade&&) = default;
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  FacadeResult<engine::Coord3> transform_3d(double x, double y, double z, PointCall call = {}) const;
  FacadeResult<engine::Coord2> transform_2d(double x, double y, PointCall call = {}) const;
  // transform_3d over n points in place (z null: heights of 0, not written back), in blocks through the
  // operations, with the same results bit for bit; a point that fails keeps its error in `failures`
  // (appended in point order) and leaves its values undefined. Candidate choice and the area check are
  // made point by point; the points that take one operation run through it together.
  void transform_block(double* x, double* y, double* z, std::size_t n, PointCall call,
                       std::vector<std::pair<std::size_t, FacadeError>>& failures) const;

  // The name of the candidate that last succeeded (the primary operation's name until then).
  std::optional<std::string> last_operation() const;

  // The operation run when no candidate is chosen, and the pipeline text it was compiled from: the first
  // candidate's when there are candidates (held once, not compiled again for the facade).
  const engine::Pj& operation() const noexcept {
    return candidates_.empty() ? operation_ : candidates_.front().operation.operation;
  }
  const std::string& operation_text() const noexcept {
    return candidates_.empty() ? operation_text_ : candidates_.front().operation.text;
  }
  const OperationSummary& primary() const noexcept { return primary_; }
  // The two CRSs; none for a facade over a pipeline.
  const std::optional<crs::Crs>& source() const noexcept { return source_; }
  const std::optional<crs::Crs>& target() const noexcept { return target_; }
  const std::vector<FacadeCandidate>& candidates() const noexcept { return candidates_; }
  std::optional<std::size_t> default_candidate() const noexcept { return default_candidate_; }
  const std::optional<crs::Usage>& area_of_use() const noexcept { return area_of_use_; }
  void set_area_of_use(std::optional<crs::Usage> usage) { area_of_use_ = std::move(usage); }
  const FacadeSettings& settings() const noexcept { return settings_; }
  FacadeSettings& settings() noexcept { return settings_; }

 private:
  friend engine::OpResult<Facade> build_facade(const crs::Crs&, const crs::Crs&, const DiagnosticsSink*,
                                               const crs::OperationOptions&, crs::DatabaseLookup*,
                                               const KeptIdentifications&);
  friend engine::OpResult<Facade> build_pipeline_facade(std::string_view);
  struct LastOperation {
    std::mutex mutex;
    std::optional<std::string> name;
    // The candidate whose name is held, so a point that succeeds with the same candidate as the one
    // before touches neither the lock nor the name.
    std::atomic<std::size_t> candidate{kNoCandidate};
  };
  static constexpr std::size_t kNoCandidate = static_cast<std::size_t>(-1);
  static PointSide side_of(const crs::Crs& crs);
  Facade(engine::Pj operation, std::string text)
      : operation_(std::move(operation)),
        operation_text_(std::move(text)),
        choice_grid_(std::make_shared<LazyChoiceGrid>()) {}

  engine::OpResult<engine::Coord4> run(engine::Coord4 c, PointCall call) const;
  engine::OpResult<engine::Coord4> transform_with_candidates(const std::optional<PointLL>& point,
                                                             engine::Coord4 c, engine::Direction direction) const;
  // The point's longitude and latitude (degrees, from Greenwich) that choose its candidate: x, y, z are
  // the input side's values in its own axis order exchanged to east first, angles in degrees.
  std::optional<PointLL> choice_point(double x, double y, double z, bool inverse) const;
  // The candidate chosen for the point before any has failed there, from the table when one is given.
  std::optional<std::size_t> first_choice(const PointLL& point, const ChoiceGrid* grid) const noexcept;
  // The table of choices, made on the first call.
  const ChoiceGrid& choice_grid() const;
  bool record_if_good(std::size_t index, const engine::OpResult<engine::Coord4>& r) const;
  // Makes candidate `index` the last operation that succeeded.
  void note_last_operation(std::size_t index) const;
  // The two batch roads of transform_block (facade_block.cpp): every point through the one operation,
  // or each point through the candidates chosen for it as transform_3d chooses them.
  void transform_block_one_operation(double* x, double* y, double* z, std::size_t n, PointCall call,
                                     std::vector<std::pair<std::size_t, FacadeError>>& failures) const;
  void transform_block_by_choice(double* x, double* y, double* z, std::size_t n, PointCall call, bool area_check,
                                 std::vector<std::pair<std::size_t, FacadeError>>& failures) const;

  // The operation of a facade without candidates (see operation()); empty when there are candidates.
  engine::Pj operation_;
  std::string operation_text_;
  std::optional<crs::Crs> source_;
  std::optional<crs::Crs> target_;
  std::optional<std::size_t> default_candidate_;
  OperationSummary primary_;
  // From each side's coordinates to its geodetic longitude and latitude, to choose a candidate by; one
  // operation for both sides when their texts are the same.
  std::shared_ptr<const engine::Pj> source_projection_;
  std::shared_ptr<const engine::Pj> target_projection_;
  std::vector<FacadeCandidate> candidates_;
  std::vector<ChoiceFacts> choice_facts_;  // of candidates_, in their order
  // The table of choices over choice_facts_, made for the first array long enough to pay for it: with some
  // thirty candidates it takes most of a millisecond, more than choosing for a few hundred points.
  struct LazyChoiceGrid {
    std::once_flag made;
    ChoiceGrid grid;
  };
  std::shared_ptr<LazyChoiceGrid> choice_grid_;
  std::optional<std::size_t> plain_candidate_;  // the first candidate that uses no grid
  std::optional<crs::Usage> area_of_use_;
  // The error of a point that no candidate holds where the heights change by records valid in their
  // areas alone (a geoid model outside its area), naming those areas; none where the candidates' fallbacks
  // serve such a point.
  std::optional<std::string> outside_heights_;
  std::shared_ptr<LastOperation> last_operation_;
  PointSide source_side_;
  PointSide target_side_;
  // What choosing a candidate needs of each side: whether its first two values are longitude and
  // latitude (else a projection finds them), and its prime meridian, radians east of Greenwich.
  struct ChoiceSide {
    bool geographic = false;
    double prime_meridian = 0;
  };
  ChoiceSide source_choice_;
  ChoiceSide target_choice_;
  // The time coordinate of every point: none (infinity), between CRSs and through a pipeline alike.
  double point_time_ = std::numeric_limits<double>::infinity();
  // Between CRSs a result that is not finite is a failed point; a pipeline gives what its steps give.
  bool non_finite_fails_ = true;
  FacadeSettings settings_;
};

// Builds the facade between two CRSs with the lookup the caller opened (or none: candidates from the CRS
// definitions alone); the lookup is used only during the call. `kept` holds what the identification of a
// side found before, where the side is a CRS object that keeps it (requires: the same CRS, and a lookup of
// the same database, as when it was kept). No candidate at all: kind Other with the
// text "no coordinate operation found from {} to {}" (the two CRS names, "<unnamed>" for a CRS without
// one), or kind FileNotFoundOrInvalid naming the grids that the pair's operations need and that are missing.
// The facade holds its own copies of the two CRSs (in the form they are transformed in), made once here.
engine::OpResult<Facade> build_facade(const crs::Crs& source, const crs::Crs& target, const DiagnosticsSink* sink,
                                      const crs::OperationOptions& options, crs::DatabaseLookup* lookup,
                                      const KeptIdentifications& kept = {});

// Compiles a PROJ pipeline (or any single operation text) into a facade with no CRSs and no candidates:
// points go in the pipeline's own axis order, and an end that takes radians takes degrees unless a call
// asks for radians. always_xy is false. The compiler's error is returned unchanged.
engine::OpResult<Facade> build_pipeline_facade(std::string_view text);

}  // namespace meridra::transformer
