/*
 * Appends set.txt and templates.txt to a command's file list, with templates.txt's flag always
 * false.
 */
#include "settings/program_files.h"

namespace chirpomat {

std::vector<CommandFile> withStartFiles(std::vector<CommandFile> files, bool settingsWritten) {
    files.push_back({kSettingsFile, kSettingsFile, settingsWritten});
    files.push_back({kTemplatesFile, kTemplatesFile, false});
    return files;
}

}  // namespace chirpomat
