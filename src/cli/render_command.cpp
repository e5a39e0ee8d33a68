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
#include <system_error>
#include <utility>
#include <vector>

#include "audio/render_peak.h"
#include "audio/song_renderer.h"
#include "audio/sound_file.h"
#include "audio/voice_selection.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/output_set.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "number_options.h"
#include "render_stems.h"
#include "settings/program_files.h"
#include "song/asm_reader.h"
#include "song/player.h"
#include "song_guard.h"

namespace chirpomat::cli {
namespace {

std::filesystem::path outputPath(const RenderRequest& request) {
    if (request.out) return *request.out;
    return std::filesystem::path(request.song).replace_extension(".wav");
}

// Takes a finite number above 0 in decimal notation, read the same whatever
// the locale; anything else is refused with `expected`.
CLI::Validator numberAboveZero(std::string expected) {
    return CLI::Validator(
        [expected = std::move(expected)](std::string& text) -> std::string {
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

// The voices --solo and --mute let sound.
VoiceSelection voicesOf(const RenderRequest& request) {
    VoiceSelection voices;
    for (const int voice : request.solo) voices.setSoloed(voice - 1, true);
    for (const int voice : request.mute) voices.setMuted(voice - 1, true);
    return voices;
}

// `value` with one decimal and its sign, as gains and levels are told.
std::string decibelText(double value) {
    std::array<char, 32> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                            std::abs(value), std::chars_format::fixed, 1);
    std::string magnitude(digits.data(), end);
    if (magnitude == "0.0") return magnitude;
    return (value < 0 ? "-" : "+") + magnitude;
}

// Counts the samples of every pass over the song as one job, for the progress line.
class JobProgress {
public:
    JobProgress(ProgressLine& line, bool shown, int passes)
        : line_(line), shown_(shown), passes_(passes) {}

    // Told by the pass now running; passes done before it count in full.
    RenderProgress pass() {
        const int index = started_++;
        return [this, index](std::int64_t done, std::int64_t total) {
            if (shown_) line_.show(index * total + done, passes_ * total);
        };
    }

private:
    ProgressLine& line_;
    bool shown_;
    int passes_;
    int started_ = 0;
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
    const CLI::Validator voiceNumber =
        wholeNumberFrom(1, kVoiceCount,
                        trFormat("expected voice numbers from 1 to {}, separated by commas",
                                 {std::to_string(kVoiceCount)}));
    // One value each time, so that a song named after the option is not taken for a voice.
    render->add_option("--solo", request.solo, tr("only these voices sound, e.g. 1,3 (from 1)"))
        ->type_name("VOICES")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->transform(voiceNumber);
    render->add_option("--mute", request.mute, tr("these voices never sound, e.g. 12 (from 1)"))
        ->type_name("VOICES")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->transform(voiceNumber);
    render
        ->add_option("--stems", request.stems,
                     tr("also write each voice heard to DIR/voiceNN, of the sound file's type; "
                        "DIR is made if missing"))
        ->type_name("DIR")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return text.empty() ? tr("expected a folder") : std::string();
            },
            ""));
    render->add_flag("--normalize", request.normalize,
                     tr("scale the render so that its peak is at -1 dBFS (renders twice)"));
    return render;
}

int runRender(const RenderRequest& request, std::ostream& out, std::ostream& err,
              bool showProgress) {
    const std::filesystem::path target = outputPath(request);
    const std::string targetLabel = request.out ? optionLabel("-o", target) : outputLabel(target);
    const VoiceSelection voices = voicesOf(request);
    // "stems/" names the folder stems, whose own folder is the current one.
    std::optional<std::filesystem::path> stemFolder;
    if (request.stems) {
        stemFolder = *request.stems;
        while (!stemFolder->has_filename() && stemFolder->has_relative_path()) {
            stemFolder = stemFolder->parent_path();
        }
    }
    std::vector<RenderOutput> stems;
    if (stemFolder) {
        for (int v = 0; v < kVoiceCount; ++v) {
            if (!voices.sounds(v)) continue;
            const std::filesystem::path path = stemPath(*stemFolder, v, target);
            stems.push_back({optionLabel("--stems", path), path, VoiceSelection::soloOf(v), v});
        }
    }
    std::vector<CommandFile> files{{songLabel(request.song), request.song, false},
                                   {targetLabel, target, true}};
    for (const RenderOutput& stem : stems) files.push_back({stem.label, stem.path, true});
    try {
        refuseSharedFiles(withStartFiles(files, false));
    } catch (const SameFileError& e) {
        return usageFailure(e.what(), err);
    }
    try {
        // Refused before the song is read, so a typo in OUT costs nothing.
        refuseSongOutputs(files);
        refuseUnknownSoundFileType(target);
        // The folder of the default output is the song's, which reading it checks.
        if (request.out) checkOutputPlace(targetLabel, target);
        if (stemFolder) checkStemFolder(*stemFolder, stems);
        const ConvertedSong song = loadConvertedSong(request.song);
        RenderSettings settings;
        settings.sampleRate = request.rate;
        settings.rowsPerSecond = request.rowsPerSecond;
        settings.firstBar = request.fromBar - 1;
        settings.bars = request.bars;
        settings.voices = voices;
        // A voice that gives nothing but silence gets no stem.
        const auto heard = voicesHeard(song, settings);
        std::erase_if(stems, [&](const RenderOutput& stem) {
            return !heard.test(static_cast<std::size_t>(stem.stemVoice));
        });
        std::vector<RenderOutput> outputs{{targetLabel, target, voices}};
        outputs.insert(outputs.end(), stems.begin(), stems.end());
        const auto rendererOf = [&](const RenderOutput& output) {
            RenderSettings own = settings;
            own.voices = output.voices;
            return SongRenderer(song, own);
        };

        double songPeak = 0.0;
        double peak = 0.0;
        std::int64_t samples = 0;
        {
            ProgressLine line(err);
            const int passes = static_cast<int>(outputs.size()) * (request.normalize ? 2 : 1);
            JobProgress progress(line, showProgress, passes);
            if (request.normalize) {
                // The peak of the song and of every stem: one gain for all keeps
                // the stems adding up to the song, and lets none of them clip.
                for (const RenderOutput& output : outputs) {
                    SongRenderer renderer = rendererOf(output);
                    const double own = renderPeak(renderer, progress.pass());
                    if (output.stemVoice < 0) songPeak = own;
                    peak = std::max(peak, own);
                }
                settings.gain = gainToPeak(peak);
            }
            // The folder outlives the files staged in it, so that it is empty when removed.
            std::optional<StemFolder> folder;
            if (stemFolder) folder.emplace(*stemFolder);
            OutputSet soundFiles;
            for (const RenderOutput& output : outputs) {
                SongRenderer renderer = rendererOf(output);
                samples = renderer.totalSamples();
                writeSoundFile(soundFiles.open(output.path), output.path, renderer,
                               progress.pass());
            }
            // Every file is whole before any is put in place, so that a
            // render that fails leaves the song's and every stem's as they were.
            soundFiles.commit();
            if (folder) folder->keep();
        }

        const std::string length = minutesAndSeconds(static_cast<double>(samples) / request.rate);
        for (const RenderOutput& output : outputs) {
            out << escapeUnprintable(output.path.string()) << ": " << length << '\n';
        }
        if (stemFolder) {
            std::vector<std::filesystem::path> written;
            written.reserve(stems.size());
            for (const RenderOutput& stem : stems) written.push_back(stem.path);
            if (const auto earlier = earlierStems(*stemFolder, written); !earlier.empty()) {
                std::string list;
                for (const std::string& name : earlier) list += (list.empty() ? "" : ", ") + name;
                err << warning(trFormat("{}: not written by this render, so left as they were: {}",
                                        {optionLabel("--stems", *stemFolder), list}))
                    << '\n';
            }
        }
        if (stemFolder && stems.empty()) {
            out << trFormat("{}: no voice is heard, so there are no stems",
                            {optionLabel("--stems", *stemFolder)})
                << '\n';
        }
        if (request.normalize) {
            if (songPeak < 0.5) {
                out << tr("--normalize: the render is silent and stays so") << '\n';
            } else {
                const double reached = std::nearbyint(songPeak * settings.gain);
                out << trFormat("--normalize: gain {} dB, peak {} dBFS",
                                {decibelText(20.0 * std::log10(settings.gain)),
                                 decibelText(20.0 * std::log10(reached / kFullScale))})
                    << '\n';
            }
        }
        return kExitOk;
    } catch (const std::bad_alloc&) {
        err << tr("Out of memory") << '\n';
    } catch (const std::exception& e) {
        err << toTerminalLines(e.what()) << '\n';
    }
    return kExitFailed;
}

}  // namespace chirpomat::cli
