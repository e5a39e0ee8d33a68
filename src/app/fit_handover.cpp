#include <string>

#include "app/application.h"
#include "base/errors.h"
#include "base/translation.h"
#include "conversion/song_survey.h"
#include "midi/midi_file.h"

namespace chirpomat {

FitStart Application::fitStart() {
    if (songPath_.empty()) throw Error(tr("Чтобы подобрать настройки, сначала откройте песню"));
    // The search starts from what Convert would convert, the editor's lines included.
    storeEditedInstrument();
    FitStart start;
    start.request = conversionRequest();
    // Merged once here rather than once for every candidate.
    start.song = songInOneTrack(MidiFile::load(songPath_));
    start.songReading = songReadings_;
    return start;
}

void Application::applyRequest(const ConversionRequest& request, std::uint64_t songReading) {
    if (songReading != songReadings_) {
        throw Error(
            tr("Песня изменилась после подбора: его настройки не применены, "
               "подберите их заново"));
    }
    if (request.step && !offersStep(state_.song.division, *request.step)) {
        throw Error(trFormat("Шаг {} не делит четверть песни: подобранные настройки не применены",
                             {std::to_string(*request.step)}));
    }
    showRequest(request, true);
    for (int i = 0; i < kInstrumentCount; ++i) {
        takeInstrument(i, request.instruments[static_cast<std::size_t>(i)]);
    }
    // The editor would otherwise store its old lines over the new ones.
    if (editedInstrument_ >= 0) showInEditor(editedInstrument_);
}

}  // namespace chirpomat
