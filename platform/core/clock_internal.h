#pragma once
// Host deadlines for clock time-outs, shared by the waits in this folder.
#include <chrono>

#include "platform/types.h"

namespace plat::clock {
// The host time at which `clockMs` clock milliseconds from now have passed.
std::chrono::steady_clock::time_point deadline(DWORD clockMs);
}  // namespace plat::clock
