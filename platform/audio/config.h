#pragma once
// Internal: the options the next open uses, and the shared volume word.
#include "platform/audio_devices.h"

namespace plat::audio {

AudioOutputOptions currentAudioOutput();
// The volume word back to full, both channels.
void resetVolume();

}  // namespace plat::audio
