#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace chirpomat::fuzz {

// The program reads and writes fixed names in the current directory, so each
// fuzzer process works in a directory of its own that it empties before every
// input: nothing one input leaves behind may change how the next one runs.
class ScratchDir {
public:
    ScratchDir()
        : dir_(std::filesystem::temp_directory_path() /
               ("chirpomat-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // A name outside `allowed` is a file some command failed to clean up
    // (a temporary of an atomic write, say): that is a fault worth a crash.
    void expectOnly(std::initializer_list<std::string_view> allowed) const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            bool known = false;
            for (const std::string_view a : allowed) known = known || name == a;
            if (!known) {
                std::fprintf(stderr, "left behind in the working directory: %s\n", name.c_str());
                std::abort();
            }
        }
    }

private:
    std::filesystem::path dir_;
};

}  // namespace chirpomat::fuzz
