#pragma once
// The window stands over the run beside it.
#include "forms/Form.h"
#include "reports/quarters/run/Report.h"
