#pragma once

#include <memory>
#include <string>

#include "audio/sound_output.h"

namespace chirpomat::gui {

// The machine's default sound output through Qt Multimedia, fed in pull
// mode: the device asks for samples as it needs them, so a song plays in
// real time without being rendered whole first.
class QtSoundOutput final : public SoundOutput {
public:
    // Chooses the default output and a 16-bit format it accepts; without one
    // the output stays unavailable and says why.
    QtSoundOutput();
    ~QtSoundOutput() override;
    QtSoundOutput(const QtSoundOutput&) = delete;
    QtSoundOutput& operator=(const QtSoundOutput&) = delete;

    bool available() const override;
    std::string unavailableReason() const override;
    int sampleRate() const override;
    void start(Pull pull) override;
    void stop() override;
    bool playing() const override;

private:
    // Qt Multimedia's side, kept out of this header so that only
    // qt_sound_output.cpp depends on it.
    struct Device;
    std::unique_ptr<Device> device_;
    std::string unavailableReason_;
};

}  // namespace chirpomat::gui
