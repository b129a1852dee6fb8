#include "randomizers/equipment.h"

#include "frontend/run.h"

// Not built yet: the records of this area are left as they are.
void randomize_equipment(Run& run) { (void)run; }
