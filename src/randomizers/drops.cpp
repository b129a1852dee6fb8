#include "randomizers/drops.h"

#include "frontend/run.h"

// Not built yet: the records of this area are left as they are.
void randomize_drops(Run& run) { (void)run; }
