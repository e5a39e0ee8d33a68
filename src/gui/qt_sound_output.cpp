#include "gui/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "audio/song_renderer.h"
#include "base/translation.h"

namespace chirpomat::gui {
namespace {

// Long enough that a busy window does not starve the device, short enough
// that Stop is heard at once and the bar shown is the bar heard.
constexpr int kBufferMilliseconds = 200;

// Qt Multimedia tells the terminal when it finds no sound server; the
// window says so in its own words instead, so Qt's uncategorised warnings
// are held back while the device is looked up, and only then.
class QuietUncategorisedWarnings {
public:
    QuietUncategorisedWarnings()
        : category_(QLoggingCategory::defaultCategory()),
          warnings_(category_ != nullptr && category_->isWarningEnabled()),
          criticals_(category_ != nullptr && category_->isCriticalEnabled()) {
        if (category_ == nullptr) return;
        category_->setEnabled(QtWarningMsg, false);
        category_->setEnabled(QtCriticalMsg, false);
    }
    ~QuietUncategorisedWarnings() {
        if (category_ == nullptr) return;
        category_->setEnabled(QtWarningMsg, warnings_);
        category_->setEnabled(QtCriticalMsg, criticals_);
    }
    QuietUncategorisedWarnings(const QuietUncategorisedWarnings&) = delete;
    QuietUncategorisedWarnings& operator=(const QuietUncategorisedWarnings&) = delete;

private:
    QLoggingCategory* category_;
    bool warnings_;
    bool criticals_;
};

QAudioDevice quietlyFindDefaultOutput() {
    const QuietUncategorisedWarnings quiet;
    return QMediaDevices::defaultAudioOutput();
}

// A 16-bit format the device accepts, mono if it can: first at the
// renderer's usual rate, then at the device's own. Invalid when none fits.
QAudioFormat chooseFormat(const QAudioDevice& device) {
    const QAudioFormat preferred = device.preferredFormat();
    const std::array<std::pair<int, int>, 3> candidates{{
        {kDefaultSampleRate, 1},
        {preferred.sampleRate(), 1},
        {preferred.sampleRate(), preferred.channelCount()},
    }};
    for (const auto& [rate, channels] : candidates) {
        if (rate < kMinSampleRate || rate > kMaxSampleRate || channels < 1) continue;
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Int16);
        format.setSampleRate(rate);
        format.setChannelCount(channels);
        if (device.isFormatSupported(format)) return format;
    }
    return {};
}

// Hands the device the samples `pull` gives, the same sample on every
// channel when the device will not take mono.
class PullDevice final : public QIODevice {
public:
    PullDevice(SoundOutput::Pull pull, int channels) : pull_(std::move(pull)), channels_(channels) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended_; }
    // Frames handed over so far.
    qint64 framesGiven() const { return framesGiven_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (ended_) return 0;
        const auto frameBytes = static_cast<qint64>(sizeof(std::int16_t)) * channels_;
        const auto frames = static_cast<std::size_t>(maxSize / frameBytes);
        if (frames == 0) return 0;
        samples_.resize(frames);
        const std::size_t got = pull_(samples_);
        if (got < frames) ended_ = true;
        framesGiven_ += static_cast<qint64>(got);
        if (channels_ == 1) {
            std::memcpy(data, samples_.data(), got * sizeof(std::int16_t));
        } else {
            frame_.resize(static_cast<std::size_t>(channels_));
            for (std::size_t i = 0; i < got; ++i) {
                std::fill(frame_.begin(), frame_.end(), samples_[i]);
                std::memcpy(data + static_cast<qint64>(i) * frameBytes, frame_.data(),
                            static_cast<std::size_t>(frameBytes));
            }
        }
        return static_cast<qint64>(got) * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundOutput::Pull pull_;
    int channels_;
    bool ended_ = false;
    qint64 framesGiven_ = 0;
    std::vector<std::int16_t> samples_;  // kept between reads, so reading does not allocate
    std::vector<std::int16_t> frame_;
};

}  // namespace

struct QtSoundOutput::Device {
    QAudioDevice device;
    QAudioFormat format;
    // The sink reads from the source, so it goes first.
    std::unique_ptr<PullDevice> source;
    std::unique_ptr<QAudioSink> sink;
};

QtSoundOutput::QtSoundOutput() : device_(std::make_unique<Device>()) {
    device_->device = quietlyFindDefaultOutput();
    if (device_->device.isNull()) {
        unavailableReason_ = tr("Нет устройства вывода звука");
        return;
    }
    device_->format = chooseFormat(device_->device);
    if (!device_->format.isValid()) {
        unavailableReason_ = tr("Устройство вывода звука не принимает 16-битный звук");
    }
}

QtSoundOutput::~QtSoundOutput() { stop(); }

bool QtSoundOutput::available() const { return unavailableReason_.empty(); }

std::string QtSoundOutput::unavailableReason() const { return unavailableReason_; }

int QtSoundOutput::sampleRate() const {
    return device_->format.isValid() ? device_->format.sampleRate() : kDefaultSampleRate;
}

void QtSoundOutput::start(Pull pull) {
    stop();
    if (!available()) return;
    const QAudioFormat& format = device_->format;
    device_->source = std::make_unique<PullDevice>(std::move(pull), format.channelCount());
    device_->sink = std::make_unique<QAudioSink>(device_->device, format);
    device_->sink->setBufferSize(format.bytesForDuration(qint64{kBufferMilliseconds} * 1000));
    device_->sink->start(device_->source.get());
}

void QtSoundOutput::stop() {
    if (device_->sink) device_->sink->stop();
    device_->sink.reset();
    device_->source.reset();
}

bool QtSoundOutput::playing() const {
    const auto& sink = device_->sink;
    if (!sink) return false;
    switch (sink->state()) {
        case QAudio::ActiveState:
            return true;
        case QAudio::IdleState:
            // The sink goes idle as soon as the last samples are handed over;
            // they are still to be heard until the device has played them.
            return device_->source->atEnd() &&
                   sink->processedUSecs() <
                       device_->format.durationForFrames(device_->source->framesGiven());
        default:
            return false;
    }
}

}  // namespace chirpomat::gui
