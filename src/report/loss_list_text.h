#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/loss_record.h"

namespace chirpomat {

// Why a voice line was lost, as a person reads it: "нет свободного голоса".
std::string lossReasonText(LossReason reason);

// "64 (E4)": MIDI's number and its name, with middle C as C4.
std::string noteNameText(int note);

// One lost voice line: "стр. 3, кан. 1, нота 64 (E4), инстр. 33: нет свободного голоса".
std::string lostLineText(const LostNote& lost);

// One lost voice line as the loss list shows it, and where it leads.
struct LossListLine {
    std::string text;          // as lostLineText writes it
    std::int32_t keptBar = 0;  // the bar of the order lists it lies in, from 0
    std::int32_t row = 0;      // its row within that bar
    std::int32_t pitch = 0;    // its pitch as the sampler numbers it

    bool operator==(const LossListLine&) const = default;
};

// What an entry of the loss list stands for.
enum class LossListKind {
    bar,          // the lines lost in one bar of the song
    afterCut,     // the notes the budget's cut left out, only counted
    nothingLost,  // the only entry when the song was played whole
};

// One top entry of the loss list.
struct LossListEntry {
    LossListKind kind = LossListKind::bar;  // what it stands for
    std::string title;  // "Такт 12: 3", "после обрезки: 5 нот", ...
    std::optional<std::int32_t> keptBar;  // the bar choosing it leads to, if any
    std::vector<LossListLine> lines;      // a bar's lost lines in song order; else none

    bool operator==(const LossListEntry&) const = default;
};

// The losses as the window and the page list them: one entry a bar of the
// song that lost lines, then the notes after the cut (leading to kept bar
// `cutBar`, where the budget cut the song), or else that nothing was lost.
std::vector<LossListEntry> lossListEntries(const LossRecord& losses,
                                           std::optional<std::int32_t> cutBar);

}  // namespace chirpomat
