/*
 * Tells songs from other files on the command line. One part joins an option to its optional file
 * name before CLI11 parses the words, leaving a song as a word of its own. The other stops a
 * command from writing over a file that is already a song. Both look at how a file starts, so a
 * song without a usual ending is recognised too.
 */
#include "song_guard.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/errors.h"
#include "base/translation.h"
#include "midi/midi_file.h"

namespace chirpomat::cli {
namespace {

bool endsWithNoCase(std::string_view text, std::string_view end) {
    // The length test must come first: a shorter text would put the start of the comparison before
    // its beginning.
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values other than EOF, which a plain
                          // char may hold for non-ASCII bytes.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

bool namesSong(std::string_view word) {
    constexpr std::array<std::string_view, 2> kSongEndings = {".mid", ".midi"};
    const bool named = std::any_of(kSongEndings.begin(), kSongEndings.end(),
                                   [&](std::string_view end) { return endsWithNoCase(word, end); });
    // The file is looked at only when the ending does not settle it, so "a.MID" counts as a song
    // even if no such file exists.
    return named || startsAsMidiFile(std::string(word));
}

std::vector<std::string> withOptionalFilesJoined(std::span<char* const> args,
                                                 std::string_view command,
                                                 std::span<const std::string_view> options) {
    std::vector<std::string> words(args.begin(), args.end());
    if (words.size() < 2 || words[1] != command) return words;
    std::vector<std::string> joined(words.begin(), words.begin() + 2);
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The "--" itself is copied along with everything after it, so CLI11 still sees the
        // separator.
        if (word == "--") {
            joined.insert(joined.end(), words.begin() + static_cast<std::ptrdiff_t>(i),
                          words.end());
            break;
        }
        // "--report out.json a.mid" becomes "--report=out.json" and "a.mid", provided out.json
        // does not start as a MIDI file, while "--report a.mid" stays two words.
        const bool takesFile = std::find(options.begin(), options.end(), word) != options.end() &&
                               i + 1 < words.size() && !words[i + 1].starts_with('-') &&
                               !namesSong(words[i + 1]);
        if (takesFile) {
            joined.push_back(word + '=' + words[++i]);
        } else {
            joined.push_back(word);
        }
    }
    return joined;
}

void refuseSongOutputs(std::span<const CommandFile> files) {
    for (const CommandFile& file : files) {
        // Files only read are skipped, since the song being converted may be in the list itself.
        if (file.written && startsAsMidiFile(file.path)) {
            throw Error(
                trFormat("{}: is a MIDI song, and a song is never overwritten", {file.label}));
        }
    }
}

}  // namespace chirpomat::cli
