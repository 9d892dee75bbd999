#pragma once
#include <reports/quarters/tables/Table.h>
