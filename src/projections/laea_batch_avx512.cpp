// The Lambert azimuthal equal-area kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/laea_kernel.hpp"
