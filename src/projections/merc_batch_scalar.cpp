// The Mercator kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "projections/merc_kernel.hpp"
