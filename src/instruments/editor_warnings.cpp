/*
 * Tells the user what the editor makes of the typed voice lines before or apart from storing them.
 * readEditorLines judges the lines and returns one entry per typed line, in order, so the same
 * index reaches both the typed text and its fate. Each fate but `stored` becomes a translated
 * text, and a last look over all fates adds one when nothing was kept.
 */
#include "instruments/editor_warnings.h"

#include <algorithm>

#include "base/errors.h"
#include "base/translation.h"
#include "instruments/voice_line.h"

namespace chirpomat {

std::vector<std::string> editorWarnings(int instrument, std::span<const std::string> lines) {
    const std::string index = std::to_string(instrument);
    const std::vector<EditorLine> read = readEditorLines(lines);
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const std::string line = escapeUnprintable(lines[i]);
        switch (read[i].fate) {
            case EditorLineFate::stored:
                break;
            case EditorLineFate::completed:
                warnings.push_back(
                    trFormat("the line \"{}\" is read as {}: its missing numbers are 0",
                             {line, formatVoiceLine(read[i].line)}));
                break;
            case EditorLineFate::tooShort:
                warnings.push_back(trFormat(
                    "the line \"{}\" is ignored: it has 8 characters or fewer, and a voice line "
                    "needs more",
                    {line}));
                break;
            case EditorLineFate::beyondTheLast:
                warnings.push_back(
                    trFormat("the line \"{}\" is ignored: an instrument has at most 16 voice lines",
                             {line}));
                break;
        }
    }
    // An empty list counts as none stored too, so an emptied editor still gets this text.
    const bool noneStored = std::none_of(read.begin(), read.end(), [](const EditorLine& l) {
        return l.fate == EditorLineFate::stored || l.fate == EditorLineFate::completed;
    });
    if (noneStored) {
        warnings.push_back(trFormat(
            "instrument {} is left without voice lines; its notes are lost (instrument-off)",
            {index}));
    }
    return warnings;
}

}  // namespace chirpomat
