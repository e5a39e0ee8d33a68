#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/scratch_dir.h"

namespace chirpomat::fuzz {

// A name outside `expected` is a file some command failed to clean up (a
// temporary of an atomic write, say): that is a fault worth a crash.
inline void crashOnLeftovers(const test::ScratchDir& dir,
                             std::initializer_list<std::string_view> expected) {
    for (const std::string& name : dir.namesOtherThan(expected)) {
        std::fprintf(stderr, "left behind in the working directory: %s\n", name.c_str());
        std::abort();
    }
}

}  // namespace chirpomat::fuzz
