#pragma once

#include <cstdio>
#include <cstdlib>

namespace chirpomat::fuzz {

// A broken invariant ends the run with a crash, which is what makes the
// fuzzer keep the input; `what` names the invariant on standard error.
inline void require(bool condition, const char* what = "an invariant") {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace chirpomat::fuzz
