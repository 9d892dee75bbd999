#pragma once
#include <QString>
// Angle brackets reach the tree too.
#include <forms/Form.h>
