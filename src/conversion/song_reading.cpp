/*
 * Runs one pass over a MIDI song: its tracks are merged, the header is read into the song state,
 * and the track reader then reports what it finds to a listener that forwards it to the note
 * handling, the engine and the message outlets the wiring names.
 */
#include "conversion/song_reading.h"

#include "midi/header_loader.h"
#include "midi/track_reader.h"

namespace chirpomat {
namespace {

class WiredListener final : public TrackListener {
public:
    WiredListener(ConversionState& state, const PassWiring& wiring)
        : state_(state), wiring_(wiring) {}

    // Unlike the message outlets, the engine is used without a null test, so a pass that samples
    // must set it.
    void beginSampling() override { wiring_.engine->beginSampling(); }
    PassProgress advanceTicks(std::uint32_t ticks) override {
        return wiring_.engine->advanceTicks(ticks);
    }
    void startNote(int note, int channel, int velocity) override {
        if (wiring_.handleNotes)
            chirpomat::startNote(state_, wiring_.switches, note, channel, velocity);
    }
    void releaseNote(int note, int channel) override {
        if (wiring_.handleNotes) chirpomat::releaseNote(state_, note, channel);
    }
    void finishSampling() override { wiring_.engine->finishSampling(); }
    void showMessage(std::string_view text) override {
        if (wiring_.messages) wiring_.messages->emplace_back(text);
        // The pointer can be set while its function is empty, as with surveySong's default
        // argument.
        if (wiring_.onMessage && *wiring_.onMessage) (*wiring_.onMessage)(text);
    }

private:
    ConversionState& state_;
    const PassWiring& wiring_;
};

}  // namespace

void readWholeSong(ConversionState& state, MidiFile& song, const PassWiring& wiring) {
    mergeTracksIntoOne(song);
    readHeader(state.song, song);
    WiredListener listener(state, wiring);
    readTrackEvents(state.song, state.pass.converting, song, listener);
}

}  // namespace chirpomat
