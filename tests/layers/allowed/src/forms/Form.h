#pragma once
// clang-format off
// A directive written with spaces counts as well.
  #  include "session/Session.h"
