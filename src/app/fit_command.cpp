#include "app/application.h"
#include "base/errors.h"
#include "base/translation.h"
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
    return start;
}

void Application::applyRequest(const ConversionRequest& request) {
    showRequest(request, requestShown(), true);
    for (int i = 0; i < kInstrumentCount; ++i) {
        takeInstrument(i, request.instruments[static_cast<std::size_t>(i)]);
    }
    // The editor would otherwise store its old lines over the new ones.
    if (editedInstrument_ >= 0) showInEditor(editedInstrument_);
}

}  // namespace chirpomat
