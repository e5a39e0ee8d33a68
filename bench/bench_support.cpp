#include "bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace chirpomat::bench {

Session::Session(const std::filesystem::path& song) : app_(prompts_, midiOut_) {
    prompts_.standingFileAnswer = song.string();
    // Convert saves its settings for the next start; every session here
    // starts from the defaults instead.
    std::error_code ignored;
    std::filesystem::remove(kSettingsFile, ignored);
    app_.dispatch([this] { app_.startUp(); });
}

bool Session::selectStep(std::int32_t step) {
    ComboBox& steps = app_.controls().stepChoice;
    for (std::size_t i = 0; i < steps.items.size(); ++i) {
        if (steps.items[i] == std::to_string(step)) {
            steps.select(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

std::int64_t Session::rowsOfLastPass() const {
    if (!app_.lastPass() || !app_.lastExtent()) return 0;
    return std::int64_t{app_.lastExtent()->barsSampled} * app_.lastPass()->rowsPerBar +
           app_.lastExtent()->row;
}

double peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace chirpomat::bench
