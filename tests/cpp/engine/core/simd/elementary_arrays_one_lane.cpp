// The elementary functions over arrays with 1 lane(s) per step.
#define MERIDRA_LANES 1
#include "elementary_arrays.inc"
