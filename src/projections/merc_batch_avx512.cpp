// The Mercator kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/merc_kernel.hpp"
