#pragma once
#include "platform/db/Value.h"
