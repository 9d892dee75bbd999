#pragma once
// A lower floor, but a header private to its folder.
#include "session/Logo_p.h"
