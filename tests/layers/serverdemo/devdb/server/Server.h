#pragma once
// The server knows nothing of the demo plant.
#include "devdb/demo/Plant.h"
