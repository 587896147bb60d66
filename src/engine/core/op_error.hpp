// OpError: the coordinate library's error value, 23 kinds numbered 0-22 with fixed texts. InvalidCrs,
// CoordOutOfBounds and ProjectionFailed carry a message (the first two also an optional text that travels
// along but is never shown); any other kind may carry one that replaces its fixed text.
// Engine, CRS readers, database access and transformer construction all report through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace meridra::engine {

enum class OpErrorKind : std::uint64_t {
  InvalidOp = 0,             // also: "keyword not mine" answer of the operation registries
  InvalidSyntax = 1,
  MissingParam = 2,
  IllegalArgValue = 3,
  MutuallyExclusiveArgs = 4,
  FileNotFoundOrInvalid = 5,
  InvalidEllipsoid = 6,
  CoordTransfmGeneric = 7,
  InvalidCoord = 8,
  OutsideProjectionDomain = 9,
  NoOperation = 10,
  OutsideGrid = 11,
  GridAtNodata = 12,
  NoConvergence = 13,
  MissingTime = 14,
  InvalidCrs = 15,
  CoordOutOfBounds = 16,
  ProjectionFailed = 17,
  NotSupported = 18,
  Other = 19,
  ApiMisuse = 20,
  NoInverseOp = 21,
  NetworkError = 22,
};

class OpError {
 public:
  OpError() = default;
  OpError(OpErrorKind kind) : kind_(kind) {}  // NOLINT: kinds convert to errors implicitly
  OpError(OpErrorKind kind, std::string message, std::optional<std::string> detail = std::nullopt)
      : kind_(kind), message_(std::move(message)), detail_(std::move(detail)) {}

  static OpError invalid_crs(std::string message) { return {OpErrorKind::InvalidCrs, std::move(message)}; }
  static OpError out_of_bounds(std::string message) { return {OpErrorKind::CoordOutOfBounds, std::move(message)}; }
  static OpError projection_failed(std::string message) {
    return {OpErrorKind::ProjectionFailed, std::move(message)};
  }

  OpErrorKind kind() const noexcept { return kind_; }
  int code() const noexcept { return static_cast<int>(kind_); }
  const std::string& message() const noexcept { return message_; }
  const std::optional<std::string>& detail() const noexcept { return detail_; }

  // The display text: for InvalidCrs, CoordOutOfBounds and ProjectionFailed the kind's prefix and the
  // message; for the other kinds the message when there is one, else the kind's fixed text.
  std::string fmt() const;

  bool operator==(const OpError& o) const = default;

 private:
  OpErrorKind kind_ = OpErrorKind::InvalidOp;
  std::string message_;
  std::optional<std::string> detail_;
};

// The fixed text of a kind (for 15-17, the prefix with its trailing blank).
const char* op_error_text(OpErrorKind kind) noexcept;

template <class T>
using OpResult = common::Result<T, OpError>;
using OpStatus = common::Status<OpError>;

// The error half of a result of the given kind: `return op_error(OpErrorKind::MissingParam);`.
inline common::Err<OpError> op_error(OpErrorKind kind) { return common::Err{OpError(kind)}; }
// The error of an illegal parameter or argument value (kind IllegalArgValue), the commonest refusal of
// constructors and readers.
inline common::Err<OpError> illegal_value() { return op_error(OpErrorKind::IllegalArgValue); }

}  // namespace meridra::engine
