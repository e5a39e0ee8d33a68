#pragma once

#include <cstdint>
#include <string>

#include "report/conversion_summary.h"
#include "state/loss_record.h"

namespace chirpomat {

// What a loss report says besides the losses: the conversion it is about.
struct LossReportHeader {
    std::string song;             // the song as Open chose it
    std::int32_t step = 0;        // MIDI ticks per row
    std::int32_t rowsPerBar = 0;  // rows in a bar
    ConversionSummary summary;    // the report's figures
};

// The report as one line of valid UTF-8 JSON; `cutAtBar` is, when the budget
// cut the song, the first bar music.asm does not hold, numbered from 1 with
// the skipped bars as a loss's bar is, else null. Bytes of the song's name
// that are not UTF-8 are written as U+FFFD.
std::string lossReportJson(const LossReportHeader& header, const LossRecord& losses);

// One line for the terminal: how many notes were lost, by reason, and the
// first bars where it happened; empty when nothing was lost.
std::string lossSummaryLine(const LossRecord& losses);

}  // namespace chirpomat
