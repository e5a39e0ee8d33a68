#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat::test {

// The program reads and writes fixed names (set.txt, music.asm, ...) in the
// current directory, so a test or a fuzzer works in a fresh directory of its
// own, made the current one for the life of this object.
class ScratchDir {
public:
    // Makes a directory no other process uses under the system's temporary one and enters it.
    ScratchDir();
    // Returns to the directory that was current before and removes this one with all it holds.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Where the directory is.
    const std::filesystem::path& path() const { return dir_; }
    // Removes everything in the directory, so nothing one run leaves behind changes the next.
    void clear() const;
    // The names in the directory that are not in `expected`, in no particular order.
    std::vector<std::string> namesOtherThan(std::initializer_list<std::string_view> expected) const;

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace chirpomat::test
