#pragma once
// The six entries of the built-in PCM path (internal to codecs/).
#include "codecs/binding.h"

namespace codecs {
AudioEntries builtInPcmEntries();
}  // namespace codecs
