/*
 * Reads a song's TOML settings file into a SongSettings and writes a request back as such text.
 * Reading parses the whole text, checks the format number, then takes the keys in file order, each
 * one overwriting a value copied from the starting request; the first fault throws with its file
 * and line. The check that involves two keys runs last, when both have been read. Writing goes
 * through the same kConversionSettings table that the reader's setting keys belong to, then adds a
 * table for each instrument that has notes or is flagged as kept.
 */
#include "settings/song_settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/translation.h"
#include "conversion/conversion_settings.h"
#include "instruments/instrument_table.h"
#include "instruments/voice_line.h"
#include "settings/toml_text.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// A song playing every instrument with sixteen lines each takes some 70 KB;
// anything far beyond that is no settings file.
constexpr std::uintmax_t kLargestSettingsFile = std::uintmax_t{1024} * 1024;

// What a person reads first on opening the file.
constexpr std::string_view kHeader =
    "# Chirpomat's settings for the song of the same name beside this file.\n"
    "# Opening the song in the window and `chirpomat convert` start from them,\n"
    "# and every successful conversion writes them anew. A key left out takes\n"
    "# its default. Each of an instrument's lines starts one voice for each of\n"
    "# its notes: shift.minvel.pitchbyte.delay.maxlen. An instrument marked\n"
    "# absent is one the song does not play now, kept for when it does again.\n";

// A single line stays beside its key; two or more go one to a row, each with a comma after it,
// which TOML allows even after the last.
std::string linesValue(const std::vector<VoiceLine>& lines) {
    // Only the first sixteen count, as the editor keeps no more.
    const std::size_t count = std::min(lines.size(), std::size_t{kMaxVoiceLines});
    // An empty list is written out rather than skipped, so that reading it back clears the lines
    // instead of leaving those of the starting request.
    if (count == 0) return "[]";
    std::string out = "[";
    if (count == 1) {
        out += tomlString(formatVoiceLine(lines[0]));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out += "\n    ";
            out += tomlString(formatVoiceLine(lines[i]));
            out += ",";
        }
        out += "\n";
    }
    out += "]";
    return out;
}

const char* boolText(bool value) { return value ? "true" : "false"; }

// A setting's value as the file writes it.
std::string fileValue(const ConversionSetting& setting, std::int64_t value) {
    switch (setting.kind) {
        case SettingKind::wholeNumber:
            return std::to_string(value);
        case SettingKind::onOff:
            return boolText(value != 0);
        case SettingKind::choice:
            break;
    }
    // The value of a choice is its position in `choices`, the same number settingValue returns, so
    // it must lie within that list.
    return tomlString(setting.choices[static_cast<std::size_t>(value)]);
}

// Reads one file's TOML into SongSettings, refusing what it cannot take with
// the file and line it is on.
class SettingsReader {
public:
    // `text` is only viewed and must outlive the reader. `start` is copied in before anything is
    // read, which is how a key the file leaves out keeps its value.
    SettingsReader(std::string_view text, const fs::path& path, const ConversionRequest& start)
        : text_(text), shownPath_(escapeUnprintable(path.string())) {
        settings_.request = start;
    }

    // To be called once for each reader, as the result is moved out at the end.
    SongSettings read() {
        toml::table table;
        try {
            table = toml::parse(text_);
        } catch (const toml::parse_error& e) {
            const std::uint32_t line = e.source().begin.line;
            // A failed parse leaves no table to ask, so the key is cut from the raw text. For a
            // faulty line `budget = = 3` the message names "budget"; a line without an equals sign
            // gets the message without a key.
            const std::string key = keyOnLine(text_, line);
            const std::string description = escapeUnprintable(e.description());
            fail(line, key.empty() ? trFormat("not valid TOML ({})", {description})
                                   : trFormat("\"{}\": not valid TOML ({})",
                                              {escapeUnprintable(key), description}));
        }
        // A newer layout may bring keys of its own, so its number is checked
        // before any key is.
        if (const toml::node* format = table.get("format")) readFormat(*format);
        // A toml::table iterates in key order, not file order, so without inFileOrder the fault
        // reported might not be the first one in the file.
        for (const auto& [key, node] : inFileOrder(table)) readTopLevel(*key, *node);
        refuseNoteSwitchesThatLeaveNothing();
        return std::move(settings_);
    }

private:
    // The reader's refusals all end here. Untranslated, one reads `song.chirpomat:4: unknown key
    // "x"`. As it does not return, callers can use a pointer right after the null check that calls
    // it.
    [[noreturn]] void fail(std::uint32_t line, const std::string& message) const {
        throw SongSettingsError(trFormat("{}:{}: {}", {shownPath_, std::to_string(line), message}));
    }
    [[noreturn]] void fail(const toml::node& node, const std::string& message) const {
        fail(node.source().begin.line, message);
    }

    // With kSongSettingsFormat at 1, only 1 passes: 0 and text are refused as no proper number, 2
    // as too new. The number is checked but not stored.
    void readFormat(const toml::node& node) const {
        const toml::value<std::int64_t>* format = node.as_integer();
        if (format == nullptr || format->get() < 1) {
            fail(node, tr("\"format\" must be a whole number, 1 or more"));
        }
        if (format->get() > kSongSettingsFormat) {
            fail(node,
                 trFormat("\"format\" {} is newer than this program reads ({} at most)",
                          {std::to_string(format->get()), std::to_string(kSongSettingsFormat)}));
        }
    }

    // Both bounds are allowed values. The type is strict as well: 3.0 or "3" is no TOML integer,
    // so as_integer gives null and the message is the one for a number out of range.
    std::int64_t wholeNumber(const toml::node& node, std::string_view key, std::int64_t low,
                             std::int64_t high) const {
        const toml::value<std::int64_t>* value = node.as_integer();
        if (value == nullptr || value->get() < low || value->get() > high) {
            fail(node, trFormat("\"{}\" must be a whole number from {} to {}",
                                {key, std::to_string(low), std::to_string(high)}));
        }
        return value->get();
    }
    // Only TOML's own true and false pass; 1 or "true" is refused.
    bool boolean(const toml::node& node, std::string_view key) const {
        const toml::value<bool>* value = node.as_boolean();
        if (value == nullptr) fail(node, trFormat("\"{}\" must be true or false", {key}));
        return value->get();
    }
    std::string text(const toml::node& node, std::string_view key) const {
        const toml::value<std::string>* value = node.as_string();
        if (value == nullptr) fail(node, trFormat("\"{}\" must be text in quotes", {key}));
        return value->get();
    }
    // The key is text from the file, so it is escaped before it is shown, and the line is the
    // key's own.
    [[noreturn]] void unknownKey(const toml::key& key) const {
        fail(key.source().begin.line,
             trFormat("unknown key \"{}\"", {escapeUnprintable(key.str())}));
    }

    void readTopLevel(const toml::key& key, const toml::node& node) {
        const std::string_view name = key.str();
        if (name == "format") {
            // Read already.
        } else if (name == "instrument") {
            readInstruments(node);
        } else if (const ConversionSetting* setting = findConversionSetting(name)) {
            setting->set(settings_.request, settingValue(*setting, node));
            // `setting` points into kConversionSettings, so the subtraction gives its index there:
            // the third entry gives 2. refuseNoteSwitchesThatLeaveNothing looks these lines up by
            // the same index.
            lineOf_[static_cast<std::size_t>(setting - kConversionSettings.data())] =
                node.source().begin.line;
            // Tells a budget given by the file from one that was already in `start`, which the
            // request alone cannot show.
            if (name == "budget") settings_.givesBudget = true;
        } else {
            unknownKey(key);
        }
    }

    // Brings the three kinds to the one integer that setting->set takes: the number itself, 1 or 0
    // for a switch, the position in the list for a choice. fileValue does the reverse.
    std::int64_t settingValue(const ConversionSetting& setting, const toml::node& node) const {
        switch (setting.kind) {
            case SettingKind::wholeNumber:
                return wholeNumber(node, setting.key, setting.least, setting.most);
            case SettingKind::onOff:
                return boolean(node, setting.key) ? 1 : 0;
            case SettingKind::choice:
                break;
        }
        // A value that is not a string becomes empty text, which is refused below, so a wrong type
        // and an unknown choice get the same message.
        const std::string value = node.is_string() ? node.as_string()->get() : std::string();
        const auto chosen = std::find(setting.choices.begin(), setting.choices.end(), value);
        if (value.empty() || chosen == setting.choices.end()) fail(node, tr(setting.fileRefusal));
        // With the choices "a", "b" and "c", the text "b" gives 1, which fileValue turns back into
        // "b".
        return chosen - setting.choices.begin();
    }

    // Told at the later of the two keys, as it is the one that makes the pair.
    void refuseNoteSwitchesThatLeaveNothing() const {
        // This is the request after merging, so a single key in the file can clash with a value
        // that came from `start`.
        const ConversionRequest& request = settings_.request;
        if (!leavesOutEveryNote(request.drums, request.drumsOnly)) return;
        const std::uint32_t drumsLine = lineOf_[conversionSettingIndex("drums")];
        const std::uint32_t drumsOnlyLine = lineOf_[conversionSettingIndex("drums_only")];
        // Lines count from 1, so 0 can stand for a key not given. A clash that lies wholly in
        // `start` passes, as the file has no line to blame for it.
        if (drumsLine == 0 && drumsOnlyLine == 0) return;  // the file gave neither
        const bool drumsLast = drumsLine > drumsOnlyLine;
        fail(std::max(drumsLine, drumsOnlyLine),
             trFormat("\"{}\": \"drums_only = true\" with \"drums = false\" would leave out "
                      "every note",
                      {drumsLast ? "drums" : "drums_only"}));
    }

    void readInstruments(const toml::node& node) {
        const toml::array* instruments = node.as_array();
        // It always throws, through fail, so the pointers tested below are not null where they are
        // used.
        const auto refuse = [&](const toml::node& at) {
            fail(at, tr("\"instrument\" must be [[instrument]] tables"));
        };
        if (instruments == nullptr) refuse(node);
        for (const toml::node& entry : *instruments) {
            const toml::table* table = entry.as_table();
            if (table == nullptr) refuse(entry);
            readInstrument(*table);
        }
    }

    void readInstrument(const toml::table& table) {
        const toml::node* indexNode = table.get("index");
        // There is no index node to point at, so the table's own line is given.
        if (indexNode == nullptr) fail(table, tr("[[instrument]] has no \"index\""));
        // The range is checked before the value is narrowed to int, and it keeps the subscript
        // below within the request's instruments.
        const int index =
            static_cast<int>(wholeNumber(*indexNode, "index", 0, kInstrumentCount - 1));
        const auto [first, fresh] = lineOfIndex_.emplace(index, indexNode->source().begin.line);
        if (!fresh) {
            fail(*indexNode, trFormat("\"index\": instrument {} is listed already, on line {}",
                                      {std::to_string(index), std::to_string(first->second)}));
        }
        settings_.instrumentsNamed.push_back(index);
        // A reference into the result, so keys this table leaves out keep what `start` gave the
        // instrument.
        InstrumentRequest& instrument =
            settings_.request.instruments[static_cast<std::size_t>(index)];
        for (const auto& [key, node] : inFileOrder(table)) {
            const std::string_view name = key->str();
            if (name == "index") {
                // Read first, so that the rest know their instrument.
            } else if (name == "name") {
                // Only for the reader's eyes: the index says which instrument it is.
                text(*node, name);
            } else if (name == "use") {
                instrument.use = boolean(*node, name);
            } else if (name == "lines") {
                // Replaces the whole list; lines from `start` are not added to.
                instrument.lines = voiceLines(*node);
            } else if (name == "template") {
                // Any quoted text is taken; whether a template of that name exists is not checked
                // here.
                instrument.templateName = text(*node, name);
            } else if (name == "absent") {
                // Whether the song plays it is the song's to say; the mark
                // only tells that it did not when the file was written.
                if (boolean(*node, name)) settings_.instrumentsAbsent.push_back(index);
            } else {
                unknownKey(*key);
            }
        }
    }

    // Stricter than linesValue, which cuts a long list short: here one line too many refuses the
    // file. What linesValue writes therefore stays within this limit.
    std::vector<VoiceLine> voiceLines(const toml::node& node) const {
        const toml::array* lines = node.as_array();
        const auto refuse = [&](const toml::node& at) {
            fail(at, tr("\"lines\" must be a list of voice lines, each in quotes"));
        };
        if (lines == nullptr) refuse(node);
        std::vector<VoiceLine> read;
        for (const toml::node& entry : *lines) {
            if (!entry.is_string()) refuse(entry);
            // Tested before the entry is parsed, so a list that is too long is reported as such
            // even if the extra entry is no voice line.
            if (read.size() == kMaxVoiceLines) {
                fail(entry, trFormat("\"lines\" holds more than {} voice lines",
                                     {std::to_string(kMaxVoiceLines)}));
            }
            const std::string& written = entry.as_string()->get();
            const std::optional<VoiceLine> line = parseWrittenVoiceLine(written);
            if (!line) {
                fail(entry, trFormat("\"lines\": \"{}\" is not a voice line of five numbers, "
                                     "shift.minvel.pitchbyte.delay.maxlen",
                                     {escapeUnprintable(written)}));
            }
            read.push_back(*line);
        }
        return read;
    }

    // Kept after construction because keyOnLine needs the raw text when parsing fails.
    std::string_view text_;
    std::string shownPath_;
    SongSettings settings_;
    std::map<int, std::uint32_t> lineOfIndex_;  // where each instrument was listed
    // The line each setting was given on, as kConversionSettings lists them; 0: not given.
    std::array<std::uint32_t, kConversionSettingCount> lineOf_{};
};

}  // namespace

// Only the last extension is replaced: a.b.mid gives a.b.chirpomat, and a name without one gains
// it. Songs a.mid and a.midi in one folder share a settings file.
fs::path songSettingsPathFor(const fs::path& song) {
    fs::path settings = song;
    settings.replace_extension(kSongSettingsExtension);
    return settings;
}

SongSettings parseSongSettings(std::string_view text, const fs::path& path,
                               const ConversionRequest& start) {
    return SettingsReader(text, path, start).read();
}

SongSettings readSongSettings(const fs::path& path, const ConversionRequest& start) {
    const std::vector<std::uint8_t> bytes = readRegularFile(path, kLargestSettingsFile);
    // The reader only views this copy, so it has to live until parseSongSettings returns.
    const std::string text(bytes.begin(), bytes.end());
    return parseSongSettings(text, path, start);
}

InstrumentFlags keptWhileAbsent(const ConversionRequest& request,
                                const std::array<std::int32_t, kInstrumentCount>& notes,
                                const InstrumentFlags& candidates) {
    const auto defaults = defaultInstruments();
    InstrumentFlags kept{};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // An instrument with notes gets false here even when its settings were changed;
        // songSettingsText lists it for its notes, without needing the flag.
        kept[i] = candidates[i] && notes[i] == 0 && request.instruments[i] != defaults[i];
    }
    return kept;
}

InstrumentFlags instrumentFlags(std::span<const int> indices) {
    InstrumentFlags flags{};
    // Each index must be from 0 to kInstrumentCount - 1, as the subscript is not checked;
    // readInstrument ensures this for those read from a file. A repeated index just sets its flag
    // again.
    for (const int index : indices) flags[static_cast<std::size_t>(index)] = true;
    return flags;
}

std::string songSettingsText(const ConversionRequest& request,
                             const std::array<std::int32_t, kInstrumentCount>& notes,
                             const InstrumentFlags& kept) {
    std::string out(kHeader);
    out += "format = " + std::to_string(kSongSettingsFormat) + "\n";
    for (const ConversionSetting& setting : kConversionSettings) {
        const std::optional<std::int64_t> value = setting.get(request);
        // TOML has no null, so a setting without a value is left out, and reading the file then
        // keeps whatever `start` holds for it.
        if (value) out += std::string(setting.key) + " = " + fileValue(setting, *value) + "\n";
    }
    // The instruments must come after all the settings: in TOML, a key below an [[instrument]]
    // heading belongs to that instrument, and readInstrument would refuse it as unknown.
    for (int index = 0; index < kInstrumentCount; ++index) {
        const auto i = static_cast<std::size_t>(index);
        const bool absent = notes[i] == 0;
        // With 12 notes an instrument is written whatever `kept` says; with 0 it is written only
        // if kept, and then carries the absent mark.
        if (absent && !kept[i]) continue;
        const InstrumentRequest& instrument = request.instruments[i];
        out += "\n[[instrument]]\n";
        out += "index = " + std::to_string(index) + "\n";
        out += "name = " + tomlString(instrumentName(index)) + "\n";
        if (absent) out += "absent = true\n";
        out += std::string("use = ") + boolText(instrument.use) + "\n";
        out += "lines = " + linesValue(instrument.lines) + "\n";
        out += "template = " + tomlString(instrument.templateName) + "\n";
    }
    return out;
}

void writeSongSettings(const fs::path& path, const ConversionRequest& request,
                       const std::array<std::int32_t, kInstrumentCount>& notes,
                       const InstrumentFlags& kept) {
    // The text is complete before the write begins, so a failure while building it does not touch
    // the file.
    writeFileAtomically(path, songSettingsText(request, notes, kept));
}

}  // namespace chirpomat
