#pragma once

#include <string>
#include <vector>

#include "midi/track_listener.h"

namespace chirpomat::test {

// Writes down every call the track reader makes, in order; consecutive tick
// counts are summed so a test can state them as one number.
class RecordingListener : public TrackListener {
public:
    // One line per call, in the words the methods below give.
    std::vector<std::string> calls;

    // Writes "begin".
    void beginSampling() override { calls.push_back("begin"); }
    // Writes "tick N", adding to a tick line just before.
    PassProgress advanceTicks(std::uint32_t ticks) override {
        if (!calls.empty() && calls.back().starts_with("tick ")) {
            const auto sum = std::stoull(calls.back().substr(5)) + ticks;
            calls.back() = "tick " + std::to_string(sum);
        } else {
            calls.push_back("tick " + std::to_string(ticks));
        }
        return PassProgress::readOn;
    }
    // Writes "set NOTE CHANNEL VELOCITY".
    void startNote(int note, int channel, int velocity) override {
        calls.push_back("set " + std::to_string(note) + " " + std::to_string(channel) + " " +
                        std::to_string(velocity));
    }
    // Writes "clear NOTE CHANNEL".
    void releaseNote(int note, int channel) override {
        calls.push_back("clear " + std::to_string(note) + " " + std::to_string(channel));
    }
    // Writes "end".
    void finishSampling() override { calls.push_back("end"); }
    // Writes "message TEXT".
    void showMessage(std::string_view text) override {
        calls.push_back("message " + std::string(text));
    }
};

}  // namespace chirpomat::test
