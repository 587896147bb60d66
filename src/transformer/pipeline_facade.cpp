// The facade over a compiled pipeline: the points take the same road as between two CRSs, with the
// pipeline's two ends standing for the sides.
#include "compiler/compile.hpp"
#include "transformer/facade.hpp"

namespace meridra::transformer {

engine::OpResult<Facade> build_pipeline_facade(std::string_view text) {
  MERIDRA_TRY(engine::CompiledProgram program, engine::program_from_proj_string(text));
  // An end that takes radians is an angular side in degrees; any other end takes its values unchanged.
  // The ends are those of the program as it runs forward: "+proj=utm +inv" takes metres and gives angles.
  // A pipeline writes its own axis order, so neither side exchanges its first two values.
  const bool left_angular = program.input == engine::IoUnits::Radians;
  const bool right_angular = program.output == engine::IoUnits::Radians;
  Facade f(std::move(program.operation), std::string(text));
  f.source_side_.angular = left_angular;
  f.target_side_.angular = right_angular;
  // Points carry no epoch (the calls take none), so their time is unknown, as between two CRSs: a
  // time-dependent step then works at its reference epoch, or says that it needs a time, instead of
  // applying its rates over the years since year 0.
  f.non_finite_fails_ = false;
  f.settings_.always_xy = false;
  return f;
}

}  // namespace meridra::transformer
