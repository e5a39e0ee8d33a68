#pragma once

#include <span>
#include <string_view>

namespace chirpomat::web {

// One text of the page: the key its HTML names it by (data-text="KEY") and
// its original, which tr() looks up.
struct PageText {
    std::string_view key;
    const char* text;
};

// Every text the page shows besides those the core makes.
std::span<const PageText> pageTexts();

}  // namespace chirpomat::web
