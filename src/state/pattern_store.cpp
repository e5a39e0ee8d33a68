/*
 * Resets the whole store, then sets the bars still to drop.
 */
#include "state/pattern_store.h"

namespace chirpomat {

void PatternStore::restart(const PassSettings& settings) {
    *this = PatternStore{};
    barsToDrop = settings.skippedBars;
}

}  // namespace chirpomat
