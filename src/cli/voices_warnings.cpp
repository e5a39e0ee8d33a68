#include "voices_warnings.h"

#include "base/translation.h"
#include "instruments/editor_warnings.h"

namespace chirpomat::cli {

std::vector<std::string> voicesWarnings(int instrument, std::span<const std::string> lines) {
    std::vector<std::string> warnings = editorWarnings(instrument, lines);
    // Headed by the option, as the page heads them by the instrument.
    for (std::string& text : warnings) {
        text = trFormat("--voices {}: {}", {std::to_string(instrument), text});
    }
    return warnings;
}

}  // namespace chirpomat::cli
