// Cylindrical projections of the unit sphere that read no parameter and keep no state: Miller, Gall
// stereographic, central cylindrical, transverse central cylindrical, Times, compact Miller and
// Patterson. Each state is an empty record; all are immutable and thread-safe.
#pragma once

#include <string>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/operation_setup.hpp"

namespace meridra::projections {

struct Mill {
  std::string fmt() const { return "Mill"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Gall {
  std::string fmt() const { return "Gall"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Cc {
  std::string fmt() const { return "Cc"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Forward only: every inverse fails with kind NoInverseOp and has_inverse answers false.
struct Tcc {
  std::string fmt() const { return "Tcc"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
};

struct Times {
  std::string fmt() const { return "Times"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Comill {
  std::string fmt() const { return "Comill"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

struct Patterson {
  std::string fmt() const { return "Patterson"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

}  // namespace meridra::projections
