// The Helmert kernels with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "transformations/transformations/helmert_kernel.hpp"
