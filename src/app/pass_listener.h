/*
 * Passes each callback of a track reading on to whatever does the work. Notes go to the free
 * functions that change the shared ConversionState, ticks and sampling calls to the pattern
 * engine, and messages to the prompts. The state, prompts and engine are borrowed, so they must
 * outlive the listener.
 */
#pragma once

#include <functional>

#include "app/user_prompts.h"
#include "engine/pattern_engine.h"
#include "instruments/note_handling.h"
#include "midi/track_listener.h"

namespace chirpomat {

// Connects the track reader to the note handling and, in the conversion
// pass, to the pattern engine.
class PassListener final : public TrackListener {
public:
    PassListener(ConversionState& state, std::function<NoteSwitches()> switches,
                 UserPrompts& prompts, PatternEngine* engine)
        : state_(state), switches_(std::move(switches)), prompts_(prompts), engine_(engine) {}

    void beginSampling() override { engine_->beginSampling(); }
    PassProgress advanceTicks(std::uint32_t ticks) override { return engine_->advanceTicks(ticks); }
    void startNote(int note, int channel, int velocity) override {
        // The switches are asked for again at every note, and the qualified name is needed because
        // this method hides the free function.
        chirpomat::startNote(state_, switches_(), note, channel, velocity);
    }
    void releaseNote(int note, int channel) override {
        chirpomat::releaseNote(state_, note, channel);
    }
    void finishSampling() override { engine_->finishSampling(); }
    void showMessage(std::string_view text) override { prompts_.showMessage(text); }

private:
    ConversionState& state_;
    std::function<NoteSwitches()> switches_;
    UserPrompts& prompts_;
    // Dereferenced unchecked, so it may be null only where no tick or sampling call comes.
    PatternEngine* engine_;
};

}  // namespace chirpomat
