// The elementary functions over arrays with 4 lane(s) per step.
#define MERIDRA_LANES 4
#include "elementary_arrays.inc"
