// The Helmert kernels with 1 lane(s) per step.
#define MERIDRA_LANES 1
#include "transformations/transformations/helmert_kernel.hpp"
