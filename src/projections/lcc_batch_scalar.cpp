// The Lambert conformal conic kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "projections/lcc_kernel.hpp"
