// The double stereographic kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "projections/sterea_kernel.hpp"
