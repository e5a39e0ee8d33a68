/*
 * Turns the record of lost notes into the texts and entries of the loss list. One pass over the
 * lost lines groups them by song bar, then the notes after the cut are added as a single count,
 * and an entry saying that nothing was lost stands in when the list would be empty. The grouping
 * relies on the record's song order.
 */
#include "report/loss_list_text.h"

#include <array>

#include "base/translation.h"

namespace chirpomat {

std::string lossReasonText(LossReason reason) { return tr(lossReasonRow(reason).text); }

// The remainder picks the name and the quotient the octave: 61 % 12 = 1 is C#, 61 / 12 - 1 = 4,
// giving "61 (C#4)". `note` must not be negative, since the remainder indexes the table.
std::string noteNameText(int note) {
    static constexpr std::array<const char*, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return std::to_string(note) + " (" + kNames[static_cast<std::size_t>(note % 12)] +
           std::to_string(note / 12 - 1) + ")";
}

std::string lostLineText(const LostNote& lost) {
    return trFormat(
        "стр. {}, кан. {}, нота {}, инстр. {}: {}",
        {std::to_string(lost.place.row), std::to_string(lost.channel), noteNameText(lost.note),
         std::to_string(lost.instrument), lossReasonText(lost.reason)});
}

std::vector<LossListEntry> lossListEntries(const LossRecord& losses,
                                           std::optional<std::int32_t> cutBar) {
    std::vector<LossListEntry> entries;
    // The record lists in song order, so each bar's lines follow each other.
    std::int32_t songBar = 0;
    // A bar's title holds its number of lines, known only once the next bar begins or the record
    // ends. It reads songBar, so it must run before songBar changes.
    const auto titleLast = [&] {
        if (entries.empty()) return;
        entries.back().title = trFormat(
            "Такт {}: {}", {std::to_string(songBar), std::to_string(entries.back().lines.size())});
    };
    for (const LostNote& lost : losses.lost()) {
        // The check for no entries is needed because songBar starts at 0, which alone could pass
        // for a bar already opened.
        if (entries.empty() || songBar != lost.place.bar) {
            titleLast();
            songBar = lost.place.bar;
            entries.push_back(LossListEntry{.kind = LossListKind::bar,
                                            .title = {},
                                            .keptBar = lost.place.keptBar,
                                            .lines = {}});
        }
        entries.back().lines.push_back(LossListLine{.text = lostLineText(lost),
                                                    .keptBar = lost.place.keptBar,
                                                    .row = lost.place.row,
                                                    .pitch = lost.pitch});
    }
    // Finishes the last bar before the cut's entry is added, as titleLast writes to whichever
    // entry is last.
    titleLast();
    if (const std::int64_t afterCut = losses.count(LossReason::afterCut); afterCut > 0) {
        entries.push_back(LossListEntry{
            .kind = LossListKind::afterCut,
            .title =
                trFormat("после обрезки: {}", {trCount("{} нота", "{} ноты", "{} нот", afterCut)}),
            .keptBar = cutBar,
            .lines = {}});
    }
    // Reached with no entries only if no line was listed and the cut left nothing out.
    if (entries.empty()) {
        entries.push_back(LossListEntry{.kind = LossListKind::nothingLost,
                                        .title = tr("Ничего не потеряно"),
                                        .keptBar = std::nullopt,
                                        .lines = {}});
    }
    return entries;
}

}  // namespace chirpomat
