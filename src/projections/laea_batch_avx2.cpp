// The Lambert azimuthal equal-area kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "projections/laea_kernel.hpp"
