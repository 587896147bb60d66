// The geodetic <-> cartesian kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "transformations/conversions/cart_kernel.hpp"
