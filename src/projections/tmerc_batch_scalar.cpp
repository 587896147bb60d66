// The exact transverse Mercator kernels with 1 lane(s) per step.
#define MERIDRA_LANES 1
#include "projections/tmerc_kernel.hpp"
