// The page's way into the core: a thin shell, as src/cli is one. Every
// failure comes back as {error: text}, since a C++ exception reaches the
// page's JavaScript as a bare number.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/song_renderer.h"
#include "base/errors.h"
#include "base/translation.h"
#include "choice_objects.h"
#include "conversion/conversion_display.h"
#include "conversion/conversion_settings.h"
#include "conversion/speed.h"
#include "instruments/instrument_table.h"
#include "message_catalogue.h"
#include "page_picture.h"
#include "page_texts.h"
#include "picture/song_picture.h"
#include "report/loss_list_text.h"
#include "report/loss_report.h"
#include "song_session.h"

namespace chirpomat::web {
namespace {

using emscripten::val;

std::vector<std::uint8_t> bytesOf(const val& array) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

template <typename T>
val typedArray(const char* type, const std::vector<T>& values) {
    return val::global(type).new_(emscripten::typed_memory_view(values.size(), values.data()));
}

val failure(std::string_view text) {
    val result = val::object();
    result.set("error", std::string(text));
    return result;
}

// Runs `make`, turning what the core throws into {error}, with the box
// refused as {box: its page id} where one is.
template <typename Make>
val attempt(Make make) {
    try {
        return make();
    } catch (const BoxRefusal& e) {
        val refused = failure(e.what());
        refused.set("box", std::string(e.pageId()));
        return refused;
    } catch (const Error& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

template <typename T>
val arrayOf(const std::vector<T>& items) {
    val array = val::array();
    for (const T& item : items) array.call<void>("push", val(item));
    return array;
}

// The losses as the window's list groups them: one entry a bar, its lines
// within; then the notes after the cut, or that nothing was lost.
val lossGroups(const LossRecord& losses, const std::optional<PictureCut>& cut) {
    val groups = val::array();
    for (const LossListEntry& entry :
         lossListEntries(losses, cut ? std::optional(cut->keptBar) : std::nullopt)) {
        val group = val::object();
        group.set("title", entry.title);
        if (entry.keptBar) group.set("keptBar", *entry.keptBar);
        val lines = val::array();
        for (const LossListLine& lost : entry.lines) {
            val line = val::object();
            line.set("text", lost.text);
            line.set("keptBar", lost.keptBar);
            line.set("row", lost.row);
            line.set("pitch", lost.pitch);
            lines.call<void>("push", line);
        }
        group.set("lines", lines);
        groups.call<void>("push", group);
    }
    return groups;
}

// The converted song, rendered a block at a time as `render` renders it.
class WebPlayer {
public:
    WebPlayer(std::shared_ptr<const ConvertedSong> song, const RenderSettings& settings)
        : song_(std::move(song)), renderer_(*song_, settings) {}

    // The next `count` samples at most; fewer at the end, none past it.
    val render(unsigned count) {
        block_.resize(count);
        block_.resize(renderer_.render(block_));
        return typedArray("Int16Array", block_);
    }
    double totalSamples() const { return static_cast<double>(renderer_.totalSamples()); }
    double samplesDone() const { return static_cast<double>(renderer_.samplesDone()); }
    double currentBar() const { return static_cast<double>(renderer_.currentBar()); }
    int sampleRate() const { return renderer_.sampleRate(); }
    // Rows a second, to place the picture's playhead.
    double rowsPerSecond() const { return kDefaultRowsPerSecond; }

private:
    std::shared_ptr<const ConvertedSong> song_;  // kept alive for the renderer
    SongRenderer renderer_;                      // reads song_
    std::vector<std::int16_t> block_;            // the last block, handed out as a copy
};

// A song the page opened, and its last conversion, which Play renders.
class WebSong {
public:
    WebSong(const val& bytes, const std::string& name) : name_(name) {
        try {
            session_.emplace(bytesOf(bytes), name);
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    // Why the song did not open; empty when it did.
    std::string error() const { return error_; }

    // What Open shows: steps with their speeds, the instruments with their
    // counts and voice lines, and the boxes as they start.
    val info() const {
        return attempt([&] {
            const SongSurvey& survey = session_->survey();
            val info = val::object();
            val steps = val::array();
            for (const std::int32_t step : session_->steps()) {
                val item = val::object();
                item.set("step", step);
                item.set("speed",
                         speedCaption(speedPercent(survey.tempoMicros, survey.division, step)));
                steps.call<void>("push", item);
            }
            info.set("steps", steps);
            info.set("openingStep", session_->openingStep());
            val instruments = val::array();
            for (int i = 0; i < kInstrumentCount; ++i) {
                const std::int32_t notes = survey.notes[static_cast<std::size_t>(i)];
                if (notes == 0) continue;
                val item = val::object();
                item.set("index", i);
                item.set("name", std::string(instrumentName(i)));
                item.set("notes", notes);
                instruments.call<void>("push", item);
            }
            info.set("instruments", instruments);
            info.set("choices", objectOf(session_->choicesOf(ConversionRequest{})));
            info.set("messages", arrayOf(session_->messages()));
            return info;
        });
    }

    // Converts the song as `choices` ask; the report, music.asm, the JSON
    // report as `convert --report` writes it for a song named `name_`, the
    // losses and the picture.
    val convert(const val& choicesObject) {
        return attempt([&] {
            song_.reset();
            picture_.reset();
            const ConversionRequest request = session_->request(choicesOf(choicesObject));
            ConversionResult result = session_->convert(request);
            result.summary.songPath = name_;
            val out = val::object();
            out.set("report", conversionReport(result.summary));
            // As bytes: the page saves the file exactly as the command line writes it.
            const std::vector<std::uint8_t> text(result.text->begin(), result.text->end());
            out.set("asm", typedArray("Uint8Array", text));
            const LossReportHeader header{name_, result.pass.step, result.pass.rowsPerBar,
                                          result.summary};
            out.set("json", lossReportJson(header, result.losses));
            // The line `convert` warns with; empty when nothing was lost.
            out.set("lossSummary", lossSummaryLine(result.losses));
            out.set("fits", result.summary.everythingFitted);
            out.set("bars", result.summary.bars);
            out.set("bytes", static_cast<double>(result.summary.bytes));
            out.set("seconds", static_cast<double>(result.summary.seconds));
            out.set("firstBar", result.summary.skippedBars);
            val counts = val::array();
            for (const CountedInstrumentRow& row :
                 countedInstrumentRows(request, result, session_->survey().notes)) {
                val item = val::object();
                item.set("index", row.index);
                item.set("row", row.text);
                counts.call<void>("push", item);
            }
            out.set("counts", counts);
            out.set("losses", lossGroups(result.losses, result.cut));
            picture_.emplace(pictureContentOf(result));
            out.set("messages", arrayOf(result.messages));
            out.set("settings", session_->settingsText(request));
            song_ = std::make_shared<const ConvertedSong>(std::move(*result.song));
            return out;
        });
    }

    // The song's settings file for `choices`.
    val settingsText(const val& choicesObject) const {
        return attempt([&] {
            val out = val::object();
            out.set("text", session_->settingsText(session_->request(choicesOf(choicesObject))));
            return out;
        });
    }

    // The choices a settings file gives for this song.
    val readSettings(const std::string& text, const std::string& fileName) const {
        return attempt([&] {
            std::vector<int> dropped;
            val out = val::object();
            out.set("choices", objectOf(session_->choicesFrom(text, fileName, dropped)));
            out.set("dropped", arrayOf(dropped));
            return out;
        });
    }

    // The picture of the last conversion, its texts measured with
    // `measure(text, family, size)`; none before a conversion.
    val picture(const val& measure) const {
        return attempt([&] {
            if (!picture_) throw Error(tr("nothing converted"));
            val out = val::object();
            out.set("scene", pictureScene(*picture_, measure));
            return out;
        });
    }

    // Whether a conversion is there to play.
    bool converted() const { return song_ != nullptr; }

    // A renderer of the last conversion from bar `fromBar` (from 0) on, at
    // `sampleRate` Hz and the player's row rate.
    val player(int fromBar, int sampleRate) const {
        return attempt([&] {
            if (!song_) throw Error(tr("nothing converted"));
            RenderSettings settings;
            settings.sampleRate = sampleRate;
            settings.firstBar = fromBar;
            val out = val::object();
            out.set("player", WebPlayer(song_, settings));
            return out;
        });
    }

private:
    std::string name_;
    std::optional<SongSession> session_;
    std::string error_;
    std::shared_ptr<const ConvertedSong> song_;
    std::optional<SongPicture> picture_;  // the last conversion's picture
};

std::string useCatalogueFrom(const val& bytes, const std::string& language) {
    try {
        useCatalogue(bytesOf(bytes), language);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// What the editor shows of `text` once stored, as the window shows an
// instrument chosen again.
std::string storedEditorText(const std::string& text) { return editorText(keptVoiceLines(text)); }

val pageTextsObject() {
    val texts = val::object();
    for (const PageText& text : pageTexts())
        texts.set(std::string(text.key), std::string(tr(text.text)));
    // The settings' captions, the window's own.
    for (const ConversionSetting& setting : kConversionSettings)
        texts.set(std::string(setting.pageId), std::string(tr(setting.caption)));
    return texts;
}

}  // namespace
}  // namespace chirpomat::web

EMSCRIPTEN_BINDINGS(chirpomat) {
    using namespace chirpomat::web;
    emscripten::function("useCatalogue", &useCatalogueFrom);
    emscripten::function("pageTexts", &pageTextsObject);
    emscripten::function("storedEditorText", &storedEditorText);
    emscripten::function("settingBoxes", &settingBoxes);
    emscripten::class_<WebPlayer>("Player")
        .function("render", &WebPlayer::render)
        .function("totalSamples", &WebPlayer::totalSamples)
        .function("samplesDone", &WebPlayer::samplesDone)
        .function("currentBar", &WebPlayer::currentBar)
        .function("sampleRate", &WebPlayer::sampleRate)
        .function("rowsPerSecond", &WebPlayer::rowsPerSecond);
    emscripten::class_<WebSong>("Song")
        .constructor<const emscripten::val&, const std::string&>()
        .function("error", &WebSong::error)
        .function("info", &WebSong::info)
        .function("convert", &WebSong::convert)
        .function("settingsText", &WebSong::settingsText)
        .function("readSettings", &WebSong::readSettings)
        .function("picture", &WebSong::picture)
        .function("converted", &WebSong::converted)
        .function("player", &WebSong::player);
}
