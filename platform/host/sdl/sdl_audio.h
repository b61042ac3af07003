// The real audio host: one SDL audio stream, on whatever device SDL's audio
// drivers find.
#pragma once

#include "host/audio.h"

namespace host {

AudioHost* CreateSdlAudio();

}  // namespace host
