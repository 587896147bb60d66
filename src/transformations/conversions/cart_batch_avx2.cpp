// The geodetic <-> cartesian kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "transformations/conversions/cart_kernel.hpp"
