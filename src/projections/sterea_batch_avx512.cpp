// The double stereographic kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "projections/sterea_kernel.hpp"
