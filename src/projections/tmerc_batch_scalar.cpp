// The exact transverse Mercator kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "projections/tmerc_kernel.hpp"
