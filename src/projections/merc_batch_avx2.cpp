// The Mercator kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "projections/merc_kernel.hpp"
