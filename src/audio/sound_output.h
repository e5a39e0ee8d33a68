#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace chirpomat {

// Where rendered samples are heard: the machine's sound device in the window,
// a recording in the tests. Kept free of any sound library so the window's
// playing can be tested without a device.
class SoundOutput {
public:
    // Fills its span with the next samples and returns how many; fewer than
    // asked means the sound has ended.
    using Pull = std::function<std::size_t(std::span<std::int16_t>)>;

    virtual ~SoundOutput() = default;

    // Whether there is something to play on.
    virtual bool available() const = 0;
    // Why playing is impossible, in the window's words; empty while available.
    virtual std::string unavailableReason() const = 0;
    // The samples a second `start` expects.
    virtual int sampleRate() const = 0;
    // Starts playing mono 16-bit samples at sampleRate(), pulling them as the
    // device needs them; whatever played before stops first.
    virtual void start(Pull pull) = 0;
    // Stops playing; `pull` is not called again.
    virtual void stop() = 0;
    // Whether it plays: started, neither stopped nor run out of samples.
    virtual bool playing() const = 0;
};

}  // namespace chirpomat
