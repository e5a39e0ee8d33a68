/*
 * Joins outcome key, change count and creation order into one tuple, compared lexicographically to
 * rank candidates.
 */
#include "fit/ranking_order.h"

#include "fit/fit_search.h"

namespace chirpomat {

bool ranksBefore(const FitCandidate& a, const FitCandidate& b) {
    return std::make_tuple(outcomeKey(a.outcome), a.changes.size(), a.order) <
           std::make_tuple(outcomeKey(b.outcome), b.changes.size(), b.order);
}

}  // namespace chirpomat
