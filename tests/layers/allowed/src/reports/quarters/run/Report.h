#pragma once
#include "platform/report/Band.h"
#include "session/Session.h"
