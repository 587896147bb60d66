// The polar stereographic kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/stere_kernel.hpp"
