#pragma once
// Downwards on the platform floor, and a path from the folder beside.
#include "../db/Value.h"
#include "platform/db/Value.h"
