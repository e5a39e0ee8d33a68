#include "render_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "app/application.h"
#include "audio/song_renderer.h"
#include "audio/sound_file.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "song/asm_reader.h"
#include "song/player.h"

namespace chirpomat::cli {
namespace {

std::filesystem::path outputPath(const RenderRequest& request) {
    if (request.out) return *request.out;
    return std::filesystem::path(request.song).replace_extension(".wav");
}

// `text` as a whole number in decimal digits, with an optional '+'. More
// digits than 64 bits hold give the most they hold, as far past any song as
// the number written.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
    return value;
}

// Takes a whole number from `least` to `most` and hands it on in plain digits;
// anything else is refused with `expected`, which says what is taken.
CLI::Validator wholeNumberFrom(std::int64_t least, std::int64_t most, std::string expected) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const std::optional<std::int64_t> value = wholeNumber(text);
            if (!value || *value < least || *value > most) return expected;
            text = std::to_string(*value);
            return {};
        },
        "");
}

// Takes a finite number above 0 in decimal notation, read the same whatever
// the locale; anything else is refused with `expected`.
CLI::Validator numberAboveZero(std::string expected) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::string_view digits = text;
            if (digits.starts_with('+')) digits.remove_prefix(1);
            double value = 0.0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            const bool whole = error == std::errc{} && end == digits.data() + digits.size();
            if (!whole || !std::isfinite(value) || value <= 0.0) return expected;
            return {};
        },
        "");
}

// The shortest decimal text that reads back as `value`, whatever the locale.
std::string decimalText(double value) {
    std::array<char, 32> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), end};
}

// "m:ss", as long songs are timed.
std::string minutesAndSeconds(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::llround(seconds));
    const std::int64_t s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// Rewrites one line of the terminal in place, and only when the figure moves.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() {
        if (shown_ >= 0) err_ << '\n';
    }

    void show(std::int64_t done, std::int64_t total) {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == shown_) return;
        shown_ = percent;
        err_ << '\r' << trFormat("rendering: {}%", {std::to_string(percent)}) << std::flush;
    }

private:
    std::ostream& err_;
    int shown_ = -1;
};

}  // namespace

CLI::App* addRenderCommand(CLI::App& cli, RenderRequest& request) {
    auto* render = cli.add_subcommand(
        "render", tr("Render a converted song (music.asm) to .wav, .flac or .ogg"));
    render->footer(
        trFormat("Each voice sounds a square wave of {}/period Hz at 1/16 of full scale at most; "
                 "the pitch byte is left to the player and not heard.",
                 {std::to_string(kPlayerClock)}));
    render->add_option("FILE", request.song, tr("converted song (default music.asm)"));
    render->add_option("-o,--output", request.out,
                       tr("sound file: .wav, .flac or .ogg (default FILE with .wav)"));
    // Each option says what it takes, in the words of its help.
    render->add_option("--rate", request.rate, tr("samples a second, 8000-192000 (default 44100)"))
        ->transform(wholeNumberFrom(
            kMinSampleRate, kMaxSampleRate,
            trFormat("expected a whole number of hertz from {} to {}",
                     {std::to_string(kMinSampleRate), std::to_string(kMaxSampleRate)})));
    render
        ->add_option(
            "--rows-per-second", request.rowsPerSecond,
            trFormat("the player's row rate (default {})", {decimalText(kDefaultRowsPerSecond)}))
        ->transform(numberAboveZero(tr("expected a number above 0")));
    const CLI::Validator barNumber = wholeNumberFrom(1, std::numeric_limits<std::int64_t>::max(),
                                                     tr("expected a whole number of at least 1"));
    render->add_option("--from-bar", request.fromBar, tr("first bar heard, from 1 (default 1)"))
        ->transform(barNumber);
    render->add_option("--bars", request.bars, tr("bars to render (default: to the end)"))
        ->transform(barNumber);
    return render;
}

int runRender(const RenderRequest& request, std::ostream& out, std::ostream& err,
              bool showProgress) {
    const std::filesystem::path target = outputPath(request);
    const std::string targetLabel = request.out ? optionLabel("-o", target) : outputLabel(target);
    try {
        refuseSharedFiles(withStartFiles(
            {{songLabel(request.song), request.song, false}, {targetLabel, target, true}}, false));
    } catch (const SameFileError& e) {
        return usageFailure(e.what(), err);
    }
    try {
        // Refused before the song is read, so a typo in OUT costs nothing.
        refuseUnknownSoundFileType(target);
        // The folder of the default output is the song's, which reading it checks.
        if (request.out) checkOutputPlace(targetLabel, target);
        const ConvertedSong song = loadConvertedSong(request.song);
        RenderSettings settings;
        settings.sampleRate = request.rate;
        settings.rowsPerSecond = request.rowsPerSecond;
        settings.firstBar = request.fromBar - 1;
        settings.bars = request.bars;
        SongRenderer renderer(song, settings);
        {
            ProgressLine progress(err);
            writeSoundFile(target, renderer, [&](std::int64_t done, std::int64_t total) {
                if (showProgress) progress.show(done, total);
            });
        }
        out << escapeUnprintable(target.string()) << ": "
            << minutesAndSeconds(static_cast<double>(renderer.totalSamples()) / request.rate)
            << '\n';
        return kExitOk;
    } catch (const std::bad_alloc&) {
        err << tr("Out of memory") << '\n';
    } catch (const std::exception& e) {
        err << toTerminalLines(e.what()) << '\n';
    }
    return kExitFailed;
}

}  // namespace chirpomat::cli
