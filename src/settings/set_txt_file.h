#pragma once

#include <filesystem>
#include <string>

namespace chirpomat {

// "set.txt": line 1 the memory budget as typed, line 2 "0" for the db/dw
// directives, "1" for .byte/.word.
struct Settings {
    std::string budgetText;
    bool dbDirectives = false;
};

// A missing line reads as empty text; only a line 2 of exactly "0" chooses
// db/dw.
Settings readSettings(const std::filesystem::path& path);
// The whole of a set.txt that holds `settings`.
std::string settingsFileText(const Settings& settings);
// Replaces the file whole, so an interrupted write never loses the old one.
void writeSettings(const std::filesystem::path& path, const Settings& settings);

}  // namespace chirpomat
