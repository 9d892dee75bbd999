#pragma once
#include "Value_p.h"
#include <vector>
