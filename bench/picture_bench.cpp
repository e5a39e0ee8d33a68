// Drawing the picture of a 1500-bar song: the whole file, and the part a
// window shows, which is what every scroll and zoom redraws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

#include "bench_support.h"
#include "picture/cairo_handles.h"
#include "picture/picture_file.h"
#include "picture/scene_drawing.h"

namespace chirpomat::bench {
namespace {

constexpr std::int32_t kBars = kMaxBars;
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 500;

// Shifts both bar numbers by the same amount, so the distance between `bar` and `keptBar` stays
// what it was in the first playing.
NotePlace movedBy(NotePlace place, std::int32_t bars) {
    place.bar += bars;
    place.keptBar += bars;
    return place;
}

// The picture of `content` played over and over until it lasts `bars` bars.
PictureContent lengthened(const PictureContent& content, std::int32_t bars) {
    PictureContent longer = content;
    longer.bars = bars;
    longer.cut.reset();
    // With 400 bars lengthened to 1500, copies start at 400, 800 and 1200; the last runs to bar
    // 1600, and the trimming after the loop takes off the extra 100.
    for (std::int32_t start = content.bars; start < bars; start += content.bars) {
        for (std::size_t v = 0; v < longer.song.orders.size(); ++v) {
            auto& order = longer.song.orders[v];
            const auto& source = content.song.orders[v];
            // Brings the list to exactly `start` entries, so the next copy lines up with its bar.
            // A list of 390 entries in a 400-bar song is padded with its last entry to 400 before
            // the copy goes in; an empty one is filled with 0.
            order.resize(static_cast<std::size_t>(start), source.empty() ? 0 : source.back());
            order.insert(order.end(), source.begin(), source.end());
        }
        // Walks the notes of `content`, not of `longer`: the loop appends to `longer.asked`, which
        // would invalidate its iterators and copy the copies again.
        for (AskedNote note : content.asked) {
            note.struck = movedBy(note.struck, start);
            note.released = movedBy(note.released, start);
            longer.asked.push_back(note);
        }
        for (LostNote lost : content.lost) {
            lost.place = movedBy(lost.place, start);
            longer.lost.push_back(lost);
        }
    }
    // The minimum only ever shortens: a list that ends before `bars` keeps its length.
    for (auto& order : longer.song.orders) order.resize(std::min<std::size_t>(order.size(), bars));
    // Only the strike decides: a note struck before the end stays even when its release falls
    // beyond it.
    std::erase_if(longer.asked, [bars](const AskedNote& n) { return n.struck.keptBar >= bars; });
    std::erase_if(longer.lost, [bars](const LostNote& l) { return l.place.keptBar >= bars; });
    return longer;
}

// A busy song of the corpus, its picture drawn over `kBars` bars.
std::optional<PictureContent> longPicture(benchmark::State& state,
                                          const std::filesystem::path& path) {
    Session session(path);
    // Without a memory limit the budget does not shorten the song before it is lengthened.
    session.app().controls().budgetText = std::to_string(kNoMemLimit);
    if (!session.open() || !session.convert() || !session.app().lastPicture()) {
        state.SkipWithError(("Conversion failed: " + session.lastError()).c_str());
        return std::nullopt;
    }
    // Returned by value, so the content outlives the session it was taken from.
    return lengthened(*session.app().lastPicture(), kBars);
}

void drawWholeFile(benchmark::State& state, const std::filesystem::path& path) {
    const auto content = longPicture(state, path);
    if (!content) return;
    // Built before the loop, so the time covers producing the PNG bytes but not preparing the
    // picture.
    const SongPicture picture(*content);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = pictureFileBytes(picture, PictureFileType::png).size();
    state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
    state.counters["asked_notes"] = static_cast<double>(content->asked.size());
}

void drawWindowView(benchmark::State& state, const std::filesystem::path& path) {
    const auto content = longPicture(state, path);
    if (!content) return;
    const SongPicture picture(*content);
    const PictureLayout layout(*content, PictureScale{});
    const CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWindowWidth, kWindowHeight));
    const CairoContext cr(cairo_create(surface.get()));
    // Half-way through the song, where the search for what is in view matters.
    const double left = layout.width() / 2;
    // Moves picture coordinate `left` to the window's left edge: if `left` is 15000, the area from
    // 15000 to 16100 lands on pixels 0 to 1100.
    cairo_translate(cr.get(), -left, 0);
    for (auto _ : state) {
        drawPicture(cr.get(), picture, layout,
                    PictureArea{.x = left, .y = 0, .width = kWindowWidth, .height = kWindowHeight});
        // Makes cairo finish pending drawing within the iteration that asked for it.
        cairo_surface_flush(surface.get());
    }
}

}  // namespace

void registerPictureBenchmarks(const std::filesystem::path& songDir) {
    const std::filesystem::path song = songDir / "d_e2m1.mid";
    // The path is captured by value because the benchmark runs after this function has returned.
    benchmark::RegisterBenchmark("BM_PictureFile1500Bars", [song](benchmark::State& state) {
        drawWholeFile(state, song);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PictureWindowView1500Bars", [song](benchmark::State& state) {
        drawWindowView(state, song);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace chirpomat::bench
