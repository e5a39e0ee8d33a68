#pragma once

#include <cstdint>
#include <string_view>

#include "state/pass_settings.h"

namespace chirpomat {

// What the track reader drives. beginSampling, advanceTicks and finishSampling come only in the
// conversion pass; the note calls come in both.
class TrackListener {
public:
    virtual ~TrackListener() = default;

    virtual void beginSampling() = 0;
    // `ticks` ticks elapse, all before the event that follows. Given as a
    // count so that a sampler can pass over the ticks that sample nothing.
    // Reports whether the pass has reached its bar limit and is to stop.
    virtual PassProgress advanceTicks(std::uint32_t ticks) = 0;
    virtual void startNote(int note, int channel, int velocity) = 0;
    virtual void releaseNote(int note, int channel) = 0;
    virtual void finishSampling() = 0;
    // A message box shown while reading; the reading goes on once it is closed.
    virtual void showMessage(std::string_view text) = 0;
};

}  // namespace chirpomat
