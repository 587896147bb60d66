// The elementary functions over arrays with 2 lane(s) per step (the scalar level).
#define MERIDRA_LANES 2
#include "elementary_arrays.inc"
