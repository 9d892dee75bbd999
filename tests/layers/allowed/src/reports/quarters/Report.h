#pragma once
#include "forms/Form.h"
#include "platform/report/Band.h"
