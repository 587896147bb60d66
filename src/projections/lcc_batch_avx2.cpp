// The Lambert conformal conic kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "projections/lcc_kernel.hpp"
