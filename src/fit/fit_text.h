#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fit/fit_search.h"

namespace chirpomat {

// One change as a person reads it, e.g. "шаг 12 (скорость 98%)" or
// "инструмент 33: голоса +12"; speeds are measured against `ranking`'s song.
std::string fitChangeText(const FitChange& change, const FitRanking& ranking);

// The speed `candidate` plays the song at, as a person reads it: "98%, 2:58 из 2:59".
std::string fitSpeedText(const FitCandidate& candidate, const FitRanking& ranking);

// Every change of `candidate`, joined by "; "; "как сейчас" when none.
std::string fitChangesText(const FitCandidate& candidate, const FitRanking& ranking);

// The lost voice lines by reason as the loss report names them, the notes
// past a cut as the lines they asked for, then the lines below range, e.g.
// "no-free-voice 3, after-cut-lines 40, below-range 12"; "0" when none.
std::string fitLossText(const FitOutcome& outcome);

}  // namespace chirpomat
