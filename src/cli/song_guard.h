#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_files.h"

namespace chirpomat::cli {

// Whether `word`, given on a command line, names a song: it ends in .mid or
// .midi, in any case, or names a file that starts as a MIDI file does.
bool namesSong(std::string_view word);

// The words of the command line `args` (the program's name first) as CLI11
// is to read them. When the command is `command`, each of `options` followed
// by its FILE becomes one word, OPTION=FILE: CLI11 never looks past a bare
// one, so a song is never taken for its FILE. The next word is its FILE
// unless it starts with '-' or names a song; words after "--" are songs.
std::vector<std::string> withOptionalFilesJoined(std::span<char* const> args,
                                                 std::string_view command,
                                                 std::span<const std::string_view> options);

// Throws Error naming the first file of `files` the command writes that is a
// song already: no command that takes this guard writes a song, so the name
// is a song given in the wrong place, and writing would lose it.
void refuseSongOutputs(std::span<const CommandFile> files);

}  // namespace chirpomat::cli
