/*
 * Gives a test its own current directory and takes it away afterwards. The constructor remembers
 * the old directory, then creates and enters a new one; the destructor undoes this. The current
 * directory belongs to the whole process, so nested objects must end in reverse order of creation.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <algorithm>
#include <random>

namespace chirpomat::test {
namespace {

// The process id keeps parallel test and fuzzer processes apart; the random
// part keeps apart the directories one process makes one after another.
std::filesystem::path uniqueTemporaryPath() {
    std::random_device random;
    return std::filesystem::temp_directory_path() /
           ("chirpomat-" + std::to_string(::getpid()) + "-" + std::to_string(random()) +
            std::to_string(random()));
}

}  // namespace

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()), dir_(uniqueTemporaryPath()) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
    // The error_code overloads report failures here instead of throwing filesystem errors out of
    // the destructor. The directory is left before it is removed.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(dir_, ignored);
}

void ScratchDir::clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::filesystem::remove_all(entry.path());
    }
}

std::vector<std::string> ScratchDir::namesOtherThan(
    std::initializer_list<std::string_view> expected) const {
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        // Whole names are compared, with case: "Set.txt" counts as other than "set.txt".
        if (std::ranges::find(expected, name) == expected.end()) others.push_back(std::move(name));
    }
    return others;
}

}  // namespace chirpomat::test
