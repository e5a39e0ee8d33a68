/*
 * Builds a grid with one column per voice: the number on top, mute below it, solo at the bottom.
 * Each toggle writes its state into the one shared VoiceSelection and then emits the whole
 * selection, so a receiver needs no memory of earlier signals.
 */
#include "gui/voice_switches.h"

#include <string>

#include "base/translation.h"
#include "picture/song_picture.h"

namespace chirpomat::gui {
namespace {

// Room for a one-letter caption, so sixteen voices fit across the window.
constexpr int kSwitchWidth = 26;

QString cssColour(const PictureColour& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

// Black on a light colour, white on a dark one, by the colour's luma.
QString textColourOn(const PictureColour& colour) {
    // The weights add up to 1000, so the luma stays on the scale of the channels. Pure green at
    // 255 gives 149 and black text; pure red at 255 gives 76 and white text.
    const int luma = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    return luma > 140 ? QStringLiteral("black") : QStringLiteral("white");
}

// A switch that shows the voice's colour while it is on.
void makeSwitch(QPushButton& button, const QString& name, const std::string& caption,
                const std::string& tip, const PictureColour& colour) {
    button.setObjectName(name);
    button.setText(QString::fromStdString(caption));
    button.setToolTip(QString::fromStdString(tip));
    button.setCheckable(true);
    button.setFixedWidth(kSwitchWidth);
    // Only the checked state is styled, so a switch that is off keeps the usual button look.
    button.setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; }")
                             .arg(cssColour(colour), textColourOn(colour)));
}

}  // namespace

VoiceSwitches::VoiceSwitches(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ResultVoices"));
    layout_.setContentsMargins(0, 0, 0, 0);
    layout_.setHorizontalSpacing(2);
    layout_.setVerticalSpacing(2);
    for (int v = 0; v < kVoiceCount; ++v) {
        Strip& strip = strips_[static_cast<std::size_t>(v)];
        const PictureColour colour = SongPicture::voiceColour(v);
        // Voices count from 0 in the code and from 1 on screen and in object names: v = 0 becomes
        // "MuteVoice1".
        const std::string number = std::to_string(v + 1);
        const QString shown = QString::number(v + 1);

        // The array creates its widgets without a parent. As members they are destroyed before the
        // QWidget base, so the base finds none of them left to delete.
        strip.number.setParent(this);
        strip.number.setObjectName(QStringLiteral("VoiceNumber") + shown);
        strip.number.setText(shown);
        strip.number.setAlignment(Qt::AlignCenter);
        strip.number.setFixedWidth(kSwitchWidth);
        strip.number.setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                                       .arg(cssColour(colour), textColourOn(colour)));
        strip.mute.setParent(this);
        makeSwitch(strip.mute, QStringLiteral("MuteVoice") + shown, chirpomat::tr("M"),
                   trFormat("Заглушить голос {}", {number}), colour);
        strip.solo.setParent(this);
        makeSwitch(strip.solo, QStringLiteral("SoloVoice") + shown, chirpomat::tr("S"),
                   trFormat("Слушать голос {} соло", {number}), colour);

        layout_.addWidget(&strip.number, 0, v);
        layout_.addWidget(&strip.mute, 1, v);
        layout_.addWidget(&strip.solo, 2, v);
        // The selection is updated before the signal, so selection() already agrees with what is
        // emitted.
        connect(&strip.mute, &QPushButton::toggled, this, [this, v](bool on) {
            selection_.setMuted(v, on);
            emit selectionChanged(selection_);
        });
        connect(&strip.solo, &QPushButton::toggled, this, [this, v](bool on) {
            selection_.setSoloed(v, on);
            emit selectionChanged(selection_);
        });
    }
    // The empty column after the last voice takes the spare width, keeping the strips together at
    // the left.
    layout_.setColumnStretch(kVoiceCount, 1);
}

}  // namespace chirpomat::gui
