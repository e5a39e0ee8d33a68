#include <algorithm>
#include <system_error>

#include "app/application.h"
#include "base/errors.h"
#include "base/translation.h"
#include "conversion/setting_boxes.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "settings/absent_instruments.h"
#include "settings/song_settings.h"

namespace chirpomat {
namespace {

std::string shownPath(const std::filesystem::path& path) {
    return escapeUnprintable(path.string());
}

}  // namespace

std::filesystem::path Application::songSettingsPath() const {
    return songSettingsPathFor(songPath_);
}

ConversionRequest Application::requestShown() const {
    ConversionRequest r = shownRequest(controls_);
    fillInstruments(r);
    return r;
}

void Application::restoreSongSettings() {
    songSettingsUnreadable_ = false;
    settingsWarnings_.clear();
    const std::filesystem::path path = songSettingsPath();
    std::error_code missing;
    if (!std::filesystem::exists(path, missing) && !missing) return;

    const ConversionRequest shown = requestShown();
    SongSettings settings;
    try {
        settings = readSongSettings(path, shown);
    } catch (const Error& e) {
        // The song opens as it would without the file; the file, perhaps
        // edited by hand, waits to be mended rather than be written over.
        songSettingsUnreadable_ = true;
        controls_.statusText = trFormat(
            "Файл настроек {} не прочитан: «Конвертировать» не перезапишет его, пока песня не "
            "будет открыта снова с исправленным файлом",
            {shownPath(path)});
        prompts_.showError(e.what());
        return;
    }
    ConversionRequest& r = settings.request;
    // The song has changed since the file was saved, or the file was edited:
    // the step Open chose stays, and the person hears why.
    if (r.step && !offersStep(state_.song.division, *r.step)) {
        settingsWarnings_.push_back(
            trFormat("{}; the song opens at step {}",
                     {stepNotOfferedText(shownPath(path), *r.step, state_.song.division),
                      controls_.stepChoice.text}));
        r.step.reset();
    }
    showRequest(r, settings.givesBudget);

    // An instrument the song does not play now keeps what the file gives it,
    // for the Convert that saves the file again and for the song's return.
    for (const int i : settings.instrumentsNamed) {
        takeInstrument(i, r.instruments[static_cast<std::size_t>(i)]);
        keptChoices_[static_cast<std::size_t>(i)] = true;
    }
    const AbsentInstruments absent = absentInstruments(
        r, settings.instrumentsNamed, settings.instrumentsAbsent, songNotes_, keptChoices_);
    std::string newlyAbsent;
    for (const int i : absent.newlyAbsent) {
        if (!newlyAbsent.empty()) newlyAbsent += ", ";
        newlyAbsent += state_.instruments.names[i];
    }
    controls_.statusText = trFormat("Настройки песни восстановлены из {}", {shownPath(path)});
    if (!newlyAbsent.empty()) {
        controls_.statusText +=
            ". " + trFormat(
                       "Настройки инструментов, которых нет в песне, сохранены в файле "
                       "до их возвращения: {}",
                       {newlyAbsent});
    }
    for (const std::string& warning : settingsWarnings_) controls_.statusText += ". " + warning;
}

void Application::showRequest(const ConversionRequest& r, bool withBudget) {
    showInBoxes(controls_, r, withBudget);
    state_.pass.skippedBars = r.startBar;
    if (!r.step) return;

    ComboBox& steps = controls_.stepChoice;
    const std::string step = std::to_string(*r.step);
    const auto item = std::find(steps.items.begin(), steps.items.end(), step);
    if (item != steps.items.end()) {
        steps.select(static_cast<int>(item - steps.items.begin()));
    } else {
        // A step the song does not offer is shown as typed, for the person
        // to see and change.
        steps.itemIndex = -1;
        steps.text = step;
    }
    controls_.speedText =
        speedCaption(speedPercent(state_.song.tempoMicros, state_.song.division, *r.step));
}

void Application::takeInstrument(int i, const InstrumentRequest& asked) {
    takeInstrumentRequest(state_.instruments[i], asked);
    templateNames_[static_cast<std::size_t>(i)] = asked.templateName;
}

std::string Application::saveSongSettings(const ConversionRequest& request) {
    const std::filesystem::path path = songSettingsPath();
    if (songSettingsUnreadable_) {
        return trFormat("Файл настроек {} не перезаписан: он не читался, когда песня открывалась",
                        {shownPath(path)});
    }
    try {
        writeSongSettings(path, request, songNotes_,
                          keptWhileAbsent(request, songNotes_, keptChoices_));
    } catch (const Error& e) {
        // music.asm is written; only the memory of how is lost, which the
        // status line tells.
        return trFormat("Настройки песни не сохранены: {}", {e.what()});
    }
    return {};
}

}  // namespace chirpomat
