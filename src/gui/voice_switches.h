#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "audio/voice_selection.h"
#include "state/records.h"

namespace chirpomat::gui {

// A mute and a solo switch for each of the sixteen voices, under the voice's
// number in the colour the picture draws it in.
class VoiceSwitches final : public QWidget {
    Q_OBJECT

public:
    // Every voice heard, until a switch is pressed.
    explicit VoiceSwitches(QWidget* parent = nullptr);

    // The voices the switches let sound.
    const VoiceSelection& selection() const { return selection_; }

signals:
    // A switch was pressed.
    void selectionChanged(const VoiceSelection& selection);

private:
    // One voice's number and switches.
    struct Strip {
        QLabel number;
        QPushButton mute;
        QPushButton solo;
    };

    VoiceSelection selection_;
    // Before the widgets it places, so it outlives them.
    QGridLayout layout_{this};
    std::array<Strip, kVoiceCount> strips_;
};

}  // namespace chirpomat::gui
