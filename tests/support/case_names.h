#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace chirpomat::test {

// `text` as gtest accepts it in a test name: Latin letters and digits kept,
// every other character '_'.
inline std::string identifier(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) c = '_';
    }
    return name;
}

// Names each case of a table after its `name`, so a listing shows the same
// readable name on every run.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return identifier(info.param.name);
    }
};

}  // namespace chirpomat::test
