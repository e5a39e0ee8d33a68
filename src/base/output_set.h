#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"

namespace chirpomat {

// The files one command writes, which all appear or none does: each is
// written in full beside its target first, and only when every one is
// finished are they put under their names. A file that cannot be put in place
// puts back the ones placed before it, so that a failed command leaves every
// regular file as it was. A stream cannot be taken back; streams get their
// bytes after every regular file is finished and before any is placed, so a
// full device fails before a regular file changes.
class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Starts the file for `target`, to be written through the AtomicFile
    // returned. An error about it, now or in commit(), starts with `label`
    // when one is given.
    AtomicFile& open(const std::filesystem::path& target, std::string label = {});
    // Starts the file for `target` with `bytes` as the whole of it.
    void add(const std::filesystem::path& target, std::string_view bytes, std::string label = {});
    // Puts every file in place, or none: throws IoError having put back
    // every regular file it had placed.
    void commit();

private:
    struct Member {
        std::unique_ptr<AtomicFile> file;
        std::string label;  // what heads an error about it; empty: the error alone
    };
    std::vector<Member> members_;  // in the order they were added
};

}  // namespace chirpomat
