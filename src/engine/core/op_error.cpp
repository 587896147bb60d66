/*
 * Turns an operation error into readable text. op_error_text maps a kind to a fixed string, and
 * OpError::fmt starts from that string, then either appends the error's own message or lets the
 * message replace it, depending on the kind.
 */
#include "engine/core/op_error.hpp"

namespace meridra::engine {

const char* op_error_text(OpErrorKind kind) noexcept {
  // There is no default label, so a compiler that checks switches over enumerations can point out
  // a kind added without a text.
  switch (kind) {
    case OpErrorKind::InvalidOp: return "invalid PROJ string syntax or operation";
    case OpErrorKind::InvalidSyntax: return "invalid PROJ string syntax";
    case OpErrorKind::MissingParam: return "missing required operation parameter";
    case OpErrorKind::IllegalArgValue: return "one of the operation parameters has an illegal value";
    case OpErrorKind::MutuallyExclusiveArgs: return "mutually exclusive arguments";
    case OpErrorKind::FileNotFoundOrInvalid: return "file not found or with invalid content";
    case OpErrorKind::InvalidEllipsoid: return "value does not correspond to an ellipsoid";
    case OpErrorKind::CoordTransfmGeneric: return "generic error of coordinate transformation";
    case OpErrorKind::InvalidCoord: return "invalid coordinate";
    case OpErrorKind::OutsideProjectionDomain: return "coordinate outside projection domain";
    case OpErrorKind::NoOperation: return "no operation found matching criteria";
    case OpErrorKind::OutsideGrid: return "point to transform falls outside grid or subgrid";
    case OpErrorKind::GridAtNodata: return "point to transform falls in a grid cell that evaluates to nodata";
    case OpErrorKind::NoConvergence: return "iterative algorithm did not converge";
    case OpErrorKind::MissingTime: return "missing required time coordinate";
    // This text and the next two end in a colon and a space because fmt appends the message
    // directly after them.
    case OpErrorKind::InvalidCrs: return "Invalid CRS definition: ";
    case OpErrorKind::CoordOutOfBounds: return "Coordinate out of bounds: ";
    case OpErrorKind::ProjectionFailed: return "Projection failed: ";
    case OpErrorKind::NotSupported: return "operation not supported";
    case OpErrorKind::Other: return "other error";
    case OpErrorKind::ApiMisuse: return "error caused by incorrect use of PROJ API";
    case OpErrorKind::NoInverseOp: return "no inverse operation";
    case OpErrorKind::NetworkError: return "failure when accessing a network resource";
  }
  // Reached when the value matches no case, such as an integer cast to the enumeration.
  return "other error";
}

std::string OpError::fmt() const {
  std::string text = op_error_text(kind_);
  switch (kind_) {
    // These kinds keep their prefix even when the message is empty. InvalidCrs with the message
    // "abc" reads "Invalid CRS definition: abc", while NoOperation with the same message reads
    // just "abc".
    case OpErrorKind::InvalidCrs:
    case OpErrorKind::CoordOutOfBounds:
    case OpErrorKind::ProjectionFailed:
      text += message_;
      break;
    default:
      // A message given to any other kind says what failed more exactly than the kind's fixed text (a
      // code the dataset does not hold, a method without a projection): it is the whole text.
      if (!message_.empty()) text = message_;
      break;
  }
  return text;
}

}  // namespace meridra::engine
