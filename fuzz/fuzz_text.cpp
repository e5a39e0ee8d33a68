// The editor's voice lines, the template library and the settings file on
// arbitrary text.
//
// Input: byte 0 chooses what to read.
//   0  the rest, split at LF, as lines typed into the instrument editor
//   1  byte 1 is a length n; the next n bytes name a template, the rest is
//      templates.txt
//   2  the rest is set.txt
//   3  the rest is a song's settings file
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp1251.h"
#include "base/errors.h"
#include "checks.h"
#include "instruments/template_library.h"
#include "instruments/voice_line.h"
#include "leftovers.h"
#include "midi/midi_out.h"
#include "settings/set_txt_file.h"
#include "settings/song_settings.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace {

using namespace chirpomat;
using fuzz::require;

void writeFile(const char* name, std::string_view bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        lines.emplace_back(text.substr(0, lf));
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    }
    return lines;
}

void voiceLines(std::string_view text) {
    const std::vector<std::string> lines = splitLines(text);
    for (const std::string& line : lines) {
        const VoiceLine parsed = parseVoiceLine(line);
        // What the editor shows of a stored line must read back as that line.
        require(parseVoiceLine(formatVoiceLine(parsed)) == parsed, "voice line round trip");
    }

    test::ScriptedPrompts prompts;
    prompts.standingInputAnswer = "";
    SilentMidiOut midiOut;
    chirpomat::test::TestedApplication app(prompts, midiOut);
    app.dispatch([&] { app.startUp(); });
    app.editInstrument(0);
    app.controls().voiceLinesText = lines;
    app.editInstrument(0);  // stores the typed lines and shows them again
    const Instrument first = app.state().instruments[0];
    require(first.lastLine >= -1 && first.lastLine < kMaxVoiceLines, "voice line count");
    app.editInstrument(0);  // storing what is shown changes nothing
    const Instrument& again = app.state().instruments[0];
    require(again.lastLine == first.lastLine && again.lines == first.lines, "editor round trip");
}

void templates(std::string_view rest) {
    const std::size_t nameLength =
        rest.empty() ? 0
                     : std::min<std::size_t>(static_cast<std::uint8_t>(rest[0]), rest.size() - 1);
    const std::string_view name = rest.substr(rest.empty() ? 0 : 1, nameLength);
    const std::string_view file = rest.substr(rest.empty() ? 0 : 1 + nameLength);
    writeFile(kTemplatesFile, file);
    // Names travel through the program as UTF-8, read from code page 1251.
    const std::string utf8Name = cp1251ToUtf8(name);

    // Every input box, such as the one naming a new template, gets the name.
    test::ScriptedPrompts prompts;
    prompts.standingInputAnswer = utf8Name;
    SilentMidiOut midiOut;
    chirpomat::test::TestedApplication app(prompts, midiOut);
    app.dispatch([&] { app.startUp(); });
    const TemplateLibrary library(kTemplatesFile);
    app.dispatch([&] { app.controls().voiceLinesText = library.load(utf8Name); });
    auto& box = app.controls().templateChoice;
    for (std::size_t i = 0; i < box.items.size() && i < 4; ++i) {
        box.itemIndex = static_cast<int>(i);
        app.dispatch([&] { app.loadTemplate(); });
        app.editInstrument(static_cast<int>(i));
    }

    const bool endsWithLine = file.empty() || file.back() == '\n';
    app.controls().voiceLinesText = {"1.2.3.4.5"};
    const bool saved = app.dispatch([&] { app.addTemplate(); });
    // A name that went in on a line of its own must come back out unchanged.
    if (saved && endsWithLine && !utf8Name.empty() &&
        utf8Name.find_first_of("\r\n") == std::string::npos) {
        const auto names = library.names();
        require(!names.empty() && names.back() == utf8Name, "template name round trip");
    }
}

void settings(std::string_view file) {
    writeFile(kSettingsFile, file);
    test::ScriptedPrompts prompts;
    prompts.standingInputAnswer = "";
    SilentMidiOut midiOut;
    chirpomat::test::TestedApplication app(prompts, midiOut);
    if (!app.dispatch([&] { app.startUp(); })) return;
    app.dispatch([&] { parseInteger(app.controls().budgetText); });
    const Settings shown{app.controls().budgetText,
                         app.controls().byteDirectives == ByteDirectives::db};
    writeSettings("again.txt", shown);
    const Settings back = readSettings("again.txt");
    // U+FFFD stands for the one byte code page 1251 leaves unassigned and
    // cannot be written back.
    if (shown.budgetText.find("\xEF\xBF\xBD") == std::string::npos) {
        require(back.budgetText == shown.budgetText, "budget round trip");
    }
    require(back.dbDirectives == shown.dbDirectives, "directive round trip");
}

// A song's settings file, edited by hand: refused with its reason, or read
// into settings that the file written of them gives back.
void songSettings(std::string_view file) {
    SongSettings read;
    try {
        read = parseSongSettings(file, "song.chirpomat");
    } catch (const SongSettingsError&) {
        return;
    }
    std::array<std::int32_t, kInstrumentCount> notes{};
    for (const int index : read.instrumentsNamed) notes[static_cast<std::size_t>(index)] = 1;
    // Every instrument named is played, so none is kept as absent.
    const InstrumentFlags absent{};
    const std::string written = songSettingsText(read.request, notes, absent);
    const SongSettings back = parseSongSettings(written, "song.chirpomat");
    require(back.instrumentsNamed == read.instrumentsNamed, "settings instruments round trip");
    // Invalid UTF-8 cannot reach a name read from TOML, so nothing is replaced.
    require(back.request == read.request, "settings round trip");
    require(songSettingsText(back.request, notes, absent) == written, "settings text is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test::ScratchDir dir;
    dir.clear();
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            voiceLines(rest);
            break;
        case 1:
            templates(rest);
            break;
        case 2:
            settings(rest);
            break;
        default:
            songSettings(rest);
            break;
    }
    fuzz::crashOnLeftovers(dir, {kTemplatesFile, kSettingsFile, "again.txt"});
    return 0;
}
