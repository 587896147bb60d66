// CoordOperation: the one interface of every projection, conversion, transformation and pipeline. Implementations are
// immutable once built; all methods are const and may run from many threads at once. Defaults: fwd fails with kind
// InvalidOp, inv with kind NoInverseOp; the 3-D forms run the 2-D ones and pass z through, the 4-D forms run the 3-D
// ones and pass t through; has_inverse answers true, uses_coord_stack false. The block forms (the batch
// road) run the 4-D forms over the block's active points; an operation with a loop of its own overrides
// both the block forms and the 4-D forms, which then run a block of one, so both roads give the same bits.
#pragma once

#include <memory>
#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/coord_block.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {

class CoordOperation {
 public:
  virtual ~CoordOperation() = default;

  // A debug text: the record's name followed by its fields in declaration order.
  virtual std::string fmt() const = 0;
  virtual OpResult<Coord2> fwd(Coord2 c) const;
  virtual OpResult<Coord2> inv(Coord2 c) const;
  virtual OpResult<Coord3> fwd3d(Coord3 c) const;
  virtual OpResult<Coord3> inv3d(Coord3 c) const;
  virtual OpResult<Coord4> fwd4d(Coord4 c) const;
  virtual OpResult<Coord4> inv4d(Coord4 c) const;
  virtual void fwd_block(CoordBlock& b) const;
  virtual void inv_block(CoordBlock& b) const;
  virtual bool has_inverse() const { return true; }
  // Whether the operation saves or restores values on the calling thread's CoordStack ("push" and "pop"
  // do). A pipeline enters a stack frame only when one of its own steps says so.
  virtual bool uses_coord_stack() const { return false; }
};

using CoordOperationPtr = std::unique_ptr<CoordOperation>;

}  // namespace meridra::engine
