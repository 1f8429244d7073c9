// Filled in by the virtual processor work.
#include "sim/virtual_processor.h"
