// The readings of projection steps (compiler/projection_reading.hpp) that set up in this process, kept
// under the step's entries and figure: a program that reads many PROJ strings of CRSs in a few projections
// (a folder of files, a string per request) sets each projection up once to learn what it reads, as the
// usability check compiles each WKT's step once (crs/factory/set_up_steps.hpp). A reading depends on its
// step and figure alone, so a step that set up sets up again the same; a step that names a file (a grid, a
// tin, an init file) depends on what is on disk at the time and is never kept, nor is a step that failed
// (its error is made again, with its message). At most kKeptReadingsCapacity readings are kept, the oldest
// given up first. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/projection_reading.hpp"
#include "crs/conversion.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::crs {

inline constexpr std::size_t kKeptReadingsCapacity = 64;

// What one step and figure read as, with what the PROJ reader derives from the reading alone.
class KeptReading {
 public:
  explicit KeptReading(engine::ProjectionReading reading);
  KeptReading(const KeptReading&) = delete;
  KeptReading& operator=(const KeptReading&) = delete;

  const engine::ProjectionReading& reading() const noexcept { return reading_; }
  // The keys whose entries the set-up's result may hang on (crs/crs_as_read.hpp): those the reading counts,
  // and the values the frame handed the constructor that it read, also where it then fixed the value
  // itself (which the reading does not count: the CRS no longer computes with the entry).
  const std::vector<std::string>& depends_on() const noexcept { return depends_on_; }
  // parameters_in_use(conversion, method_name, reading()) (crs/conversion_reading.hpp), made once per
  // method keyword and name.
  // requires: conversion_step_params(conversion), as the reader made it before keeping the entries read,
  // is the step this reading is of; the conversion's entries are those the reader keeps of it.
  std::vector<ConversionParameter> parameters_in_use(const Conversion& conversion, std::string_view method_name) const;

 private:
  struct InUse {
    std::string method;
    std::string method_name;
    std::vector<ConversionParameter> parameters;
  };
  engine::ProjectionReading reading_;
  std::vector<std::string> depends_on_;
  mutable std::mutex mutex_;
  mutable std::vector<InUse> in_use_;
};

// engine::read_projection(step, figure), taken from those kept where the same step and figure were read
// before, and kept where it is new and may be.
engine::OpResult<std::shared_ptr<const KeptReading>> kept_projection_reading(const engine::ParamList& step,
                                                                           const engine::Ellipsoid& figure);

// Gives up every kept reading: the next reading of each step sets it up afresh.
void forget_kept_projection_readings();

}  // namespace meridra::crs
