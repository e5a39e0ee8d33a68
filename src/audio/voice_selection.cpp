/*
 * Combines the mute and solo bits into whether a voice is heard.
 */
#include "audio/voice_selection.h"

namespace chirpomat {

VoiceSelection VoiceSelection::soloOf(int voice) {
    VoiceSelection only;
    only.setSoloed(voice, true);
    return only;
}

bool VoiceSelection::sounds(int voice) const {
    // Tested first, so a voice both muted and soloed stays silent.
    if (muted(voice)) return false;
    return soloed_.none() || soloed(voice);
}

}  // namespace chirpomat
