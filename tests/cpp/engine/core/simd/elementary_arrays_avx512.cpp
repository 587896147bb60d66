// The elementary functions over arrays with 8 lane(s) per step.
#define MERIDRA_LANES 8
#include "elementary_arrays.inc"
