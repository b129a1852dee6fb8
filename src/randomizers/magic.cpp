#include "randomizers/magic.h"

#include "frontend/run.h"

// Not built yet: the records of this area are left as they are.
void randomize_magic(Run& run) { (void)run; }
