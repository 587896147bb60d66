// The Lambert azimuthal equal-area kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "projections/laea_kernel.hpp"
