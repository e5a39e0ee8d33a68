#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fit/fit_search.h"

namespace chirpomat {

// The whole ranking as one line of valid UTF-8 JSON: the song as named, the
// weights, then every candidate best first with its changes, figures, losses
// by reason and `commandFor` it (the command that reproduces it).
std::string fitRankingJson(std::string_view song, const FitRanking& ranking,
                           const std::function<std::string(const FitCandidate&)>& commandFor);

}  // namespace chirpomat
