/*
 * Turns set.txt into Settings and back by line position, both directions using "0" for db/dw.
 */
#include "settings/set_txt_file.h"

#include "base/atomic_file.h"
#include "base/text_file.h"

namespace chirpomat {

Settings readSettings(const std::filesystem::path& path) {
    const auto lines = readTextLines(path);
    Settings s;
    if (!lines.empty()) s.budgetText = lines[0];
    // The size test comes first, so a file of one line never has lines[1] read.
    s.dbDirectives = lines.size() > 1 && lines[1] == "0";
    return s;
}

std::string settingsFileText(const Settings& settings) {
    return encodeTextLines({settings.budgetText, settings.dbDirectives ? "0" : "1"});
}

void writeSettings(const std::filesystem::path& path, const Settings& settings) {
    writeFileAtomically(path, settingsFileText(settings));
}

}  // namespace chirpomat
