#pragma once
// The run knows nothing of the window over it.
#include "reports/quarters/window/Window.h"
