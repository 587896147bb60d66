// The Helmert kernels with 2 lane(s) per step.
#define MERIDRA_LANES 2
#include "transformations/transformations/helmert_kernel.hpp"
