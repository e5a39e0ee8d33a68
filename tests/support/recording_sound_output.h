#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_output.h"

namespace chirpomat::test {

// A sound output that plays nothing: the test pulls blocks of samples as a
// device would and reads what came.
class RecordingSoundOutput final : public SoundOutput {
public:
    // Empty: a device is there. Otherwise the reason there is none.
    std::string missingReason;
    // The rate it asks for.
    int rate = 44100;
    // Every sample pulled since the last start.
    std::vector<std::int16_t> pulled;
    // How often start was called.
    int starts = 0;

    bool available() const override { return missingReason.empty(); }
    std::string unavailableReason() const override { return missingReason; }
    int sampleRate() const override { return rate; }
    void start(Pull pull) override {
        pull_ = std::move(pull);
        pulled.clear();
        ++starts;
    }
    void stop() override { pull_ = nullptr; }
    bool playing() const override { return static_cast<bool>(pull_); }

    // Pulls up to `count` samples as a device would, when playing; returns
    // how many came. Running short ends the playing.
    std::size_t pullBlock(std::size_t count) {
        if (!pull_) return 0;
        std::vector<std::int16_t> block(count);
        const std::size_t got = pull_(block);
        pulled.insert(pulled.end(), block.begin(),
                      block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < count) pull_ = nullptr;
        return got;
    }

private:
    Pull pull_;
};

}  // namespace chirpomat::test
