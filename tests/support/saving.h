#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "support/midi_bytes.h"

namespace chirpomat::test {

// The ways editors and sequencers save a file, for the tests of following
// a song as it is saved.
enum class SaveKind {
    inPlace,         // truncated and written in one go
    inSteps,         // truncated and written in three parts with pauses between them
    byRename,        // written to a temporary name beside it and renamed over it
    byDeleteCreate,  // removed, then written anew
};

std::string_view saveKindName(SaveKind kind);

// Saves `bytes` as the file at `path` the way `kind` says. `pause` is the
// pause between the parts of an inSteps save.
void saveFile(SaveKind kind, const std::filesystem::path& path, const Bytes& bytes,
              std::chrono::milliseconds pause = std::chrono::milliseconds(40));
// As above, running `betweenParts` where an inSteps save pauses, as a test
// that moves a clock of its own does in place of waiting.
void saveFile(SaveKind kind, const std::filesystem::path& path, const Bytes& bytes,
              const std::function<void()>& betweenParts);

}  // namespace chirpomat::test
