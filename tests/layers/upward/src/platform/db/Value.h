#pragma once
// The platform reads the session: upwards.
#include "session/Session.h"
