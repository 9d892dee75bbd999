#pragma once
#include "generated_by_the_build.h"
#include "reports/quarters/run/Report.h"
