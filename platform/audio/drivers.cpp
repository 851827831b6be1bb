// The one list of wave-out back ends.
#include "platform/audio/driver.h"

namespace plat::audio {

namespace {
const Driver* const kDrivers[] = {&sdlDriver, &pcmDriver, &nullDriver};
}  // namespace

const Driver* findDriver(std::string_view name) {
  for (const Driver* driver : kDrivers)
    if (name == driver->name) return driver;
  return nullptr;
}

// Without a sound card the player still plays, at the same pace, silently.
const Driver* fallbackFor(const Driver* driver) {
  return driver == &sdlDriver ? &nullDriver : nullptr;
}

}  // namespace plat::audio
