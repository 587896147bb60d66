// The Lambert conformal conic kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/lcc_kernel.hpp"
