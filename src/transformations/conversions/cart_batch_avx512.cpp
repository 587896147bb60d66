// The geodetic <-> cartesian kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "transformations/conversions/cart_kernel.hpp"
