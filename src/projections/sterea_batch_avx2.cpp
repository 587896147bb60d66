// The double stereographic kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "projections/sterea_kernel.hpp"
