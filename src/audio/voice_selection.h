#pragma once

#include <bitset>

#include "state/records.h"

namespace chirpomat {

// Which of the sixteen voices are heard, decided as on any mixer: a muted
// voice never sounds, and once any voice is soloed only the soloed ones do.
// Voices are counted from 0 here; people count them from 1.
class VoiceSelection {
public:
    // Every voice sounds.
    VoiceSelection() = default;

    // Only `voice` sounds.
    static VoiceSelection soloOf(int voice);

    void setMuted(int voice, bool muted) { muted_.set(static_cast<std::size_t>(voice), muted); }
    void setSoloed(int voice, bool soloed) { soloed_.set(static_cast<std::size_t>(voice), soloed); }
    bool muted(int voice) const { return muted_.test(static_cast<std::size_t>(voice)); }
    bool soloed(int voice) const { return soloed_.test(static_cast<std::size_t>(voice)); }

    // Whether `voice` is heard.
    bool sounds(int voice) const;
    // Whether every voice is heard: nothing muted, nothing soloed.
    bool all() const { return muted_.none() && soloed_.none(); }

    friend bool operator==(const VoiceSelection&, const VoiceSelection&) = default;

private:
    std::bitset<kVoiceCount> muted_;
    std::bitset<kVoiceCount> soloed_;
};

}  // namespace chirpomat
