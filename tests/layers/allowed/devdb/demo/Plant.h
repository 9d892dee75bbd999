#pragma once
// The demo plant stands on the server beside it.
#include "devdb/server/Server.h"
