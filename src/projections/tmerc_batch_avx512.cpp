// The exact transverse Mercator kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/tmerc_kernel.hpp"
