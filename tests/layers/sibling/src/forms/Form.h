#pragma once
// A window reads the search dialogs, on its own floor.
#include "search/Search.h"
