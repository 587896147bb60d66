// The Helmert kernels with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "transformations/transformations/helmert_kernel.hpp"
