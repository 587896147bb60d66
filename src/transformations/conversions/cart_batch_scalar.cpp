// The geodetic <-> cartesian kernels with 1 lane(s) per step.
#define MERIDRA_LANES 1
#include "transformations/conversions/cart_kernel.hpp"
