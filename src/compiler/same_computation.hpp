// Whether two compiled operations compute the same thing: the same operations, holding the same numbers,
// in the same step frames (central meridian, false origin, units, flags, figure). It is read off the
// operations' debug texts, whose numbers are allowed to differ by 1e-11 of their size (at least 1e-11):
// an origin that went through degrees and back may differ in its last bits, while a millimetre on the
// earth is 1.6e-10 of its radius. Names given to steps are not compared, nor the latitude of origin and
// scale a step only records (a projection that uses them holds them, or what follows from them, itself).
// Pure; any thread.
#pragma once

#include <string>

#include "engine/core/pj.hpp"

namespace meridra::engine {

bool same_computation(const Pj& a, const Pj& b);

// The text that same_computation compares: the frame and the operation of the step, and of each step of a
// pipeline.
std::string computation_text(const Pj& step);

}  // namespace meridra::engine
