// The picture drawn from a small, hand-made conversion: what lies at a few
// known places, and the files it is written as.
#include <cairo.h>
#include <gmock/gmock.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/translation.h"
#include "picture/cairo_handles.h"
#include "picture/picture_file.h"
#include "picture/scene_drawing.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::int32_t kRowsPerBar = 8;
constexpr std::int32_t kVoicePitch = 40;
// Four semitones above the voice, so the loss mark is sampled in a band where voice 1 never plays.
constexpr std::int32_t kLostPitch = 44;
constexpr std::int32_t kEmptyPitch = 45;  // nothing sounds or is asked for here

// Four bars of eight rows: voice 1 plays pitch 40 for the first half of bars
// 1 and 3 and is silent in bars 2 and 4, so bars 3 and 4 repeat 1 and 2; a
// note of pitch 44 was lost at row 2 of bar 2.
PictureContent fourBars() {
    PictureContent content;
    // Pattern 0 sounds for rows 0 to 3 and is silent for rows 4 to 7, which gives the tests both a
    // sounding and an empty spot within one bar.
    content.song.patterns = {
        SongPattern{
            .id = 0,
            .bar = 0,
            .runs = {RowRun{.period = 200, .rows = 4, .note = kVoicePitch}, RowRun{.rows = 4}}},
        SongPattern{.id = 1, .bar = 1, .runs = {RowRun{.rows = kRowsPerBar}}},
    };
    // Bars 3 and 4 name the same patterns as bars 1 and 2, and that is what makes them repeats.
    content.song.orders[0] = {0, 1, 0, 1};
    content.rowsPerBar = kRowsPerBar;
    content.bars = 4;
    // The asked note is released at row 4, where the voice's run ends, so the wish and the sound
    // cover the same rows.
    content.asked = {AskedNote{.struck = {.bar = 1, .row = 0, .keptBar = 0},
                               .released = {.bar = 1, .row = 4, .keptBar = 0},
                               .held = false,
                               .pitch = kVoicePitch,
                               .channel = 1}};
    // keptBar 1 and row 2 make row 10 of the song, so the mark's middle is looked for at
    // kRowsPerBar + 2.5.
    content.lost = {LostNote{.place = {.bar = 2, .row = 2, .keptBar = 1},
                             .channel = 1,
                             .note = 68,
                             .instrument = 0,
                             .reason = LossReason::noFreeVoice,
                             .pitch = kLostPitch}};
    return content;
}

// A PNG picture read back, pixel by pixel.
class DrawnPicture {
public:
    // layout_ is worked out apart from the file, from the same content and the same file scale.
    // Should the two ever differ, at() would look at the wrong pixels.
    explicit DrawnPicture(const SongPicture& picture)
        : layout_(picture.content(), PictureLayout::fileScale(picture.content())) {
        const std::string png = pictureFileBytes(picture, PictureFileType::png);
        // The reader only refers to png. That is enough, because cairo reads the whole stream
        // before the call below returns.
        Reader reader{png, 0};
        surface_.reset(cairo_image_surface_create_from_png_stream(read, &reader));
    }

    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    const PictureLayout& layout() const { return layout_; }

    // The colour in the middle of `pitch`'s band at `row`.
    PictureColour at(double row, std::int32_t pitch) const {
        // Rows may be fractional: 10 is the left edge of that row and 10.5 its middle.
        return pixel(layout_.xOfRow(row),
                     layout_.yOfPitch(pitch) + layout_.scale().pixelsPerSemitone / 2);
    }
    // Coordinates are cut down to whole pixels and not checked, so callers must stay inside the
    // picture.
    PictureColour pixel(double x, double y) const {
        // Cairo asks for a flush before its pixel memory is read directly.
        cairo_surface_flush(surface_.get());
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        // The stride is in bytes and may be larger than four times the width, so the row is found
        // by byte arithmetic before the cast to 32-bit pixels.
        const int stride = cairo_image_surface_get_stride(surface_.get());
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<int>(y) * stride);
        // Cairo keeps a pixel as one native 32-bit number with red in bits 16 to 23, whatever the
        // byte order of the machine. 0xFFC80A14 gives red 200, green 10 and blue 20; the narrowing
        // casts drop the higher bits. Alpha is ignored, so the colours are right for opaque
        // pixels.
        const std::uint32_t argb = row[static_cast<int>(x)];
        return PictureColour{.red = static_cast<std::uint8_t>(argb >> 16),
                             .green = static_cast<std::uint8_t>(argb >> 8),
                             .blue = static_cast<std::uint8_t>(argb)};
    }

private:
    struct Reader {
        const std::string& bytes;
        std::size_t at;
    };
    // Cairo wants exactly `length` bytes or an error, so a short remainder counts as a failed
    // read. `at` never passes the size, which keeps the subtraction below from wrapping round.
    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
        auto* reader = static_cast<Reader*>(closure);
        if (reader->bytes.size() - reader->at < length) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(reader->bytes.data() + reader->at, length, data);
        reader->at += length;
        return CAIRO_STATUS_SUCCESS;
    }

    PictureLayout layout_;
    CairoSurface surface_;
};

}  // namespace

// Lies outside the unnamed namespace so that GoogleTest finds it by the namespace of its argument.
// The int casts print numbers where a std::uint8_t would print as a character.
void PrintTo(const PictureColour& c, std::ostream* os) {
    *os << "rgb(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}

namespace {

TEST(SongPicture, DrawsEachThingWhereItBelongs) {
    const DrawnPicture drawn{SongPicture(fourBars())};
    EXPECT_EQ(drawn.at(2, kVoicePitch), SongPicture::voiceColour(0)) << "where voice 1 sounds";
    EXPECT_EQ(drawn.at(kRowsPerBar + 2.5, kLostPitch), SongPicture::kLossColour)
        << "where the note was lost";
    // Row 6 is past the note's end at row 4, and the first bar repeats nothing, so the plain
    // background must show.
    EXPECT_EQ(drawn.at(6, kEmptyPitch), SongPicture::kBackground) << "an empty first bar";
    EXPECT_EQ(drawn.at(2 * kRowsPerBar + 6, kEmptyPitch), SongPicture::kRepeatShade)
        << "bar 3 repeats bar 1";
    EXPECT_EQ(drawn.at(2 * kRowsPerBar + 2, kVoicePitch), SongPicture::voiceColour(0))
        << "a repeated bar still shows its notes";

    // A bar line is one grey pixel column where the bar starts.
    const double x = std::round(drawn.layout().xOfRow(kRowsPerBar));
    // Two pixels below the top of an empty band, clear of whatever is drawn along the band's edge.
    const double y = drawn.layout().yOfPitch(kEmptyPitch) + 2;
    const PictureColour line = drawn.pixel(x, y);
    EXPECT_LT(line.red, 200);
    // Equal red and blue stand for grey here; green is not compared.
    EXPECT_EQ(line.red, line.blue);
    // Three pixels on, the background is back, so the line is narrow. Bar 2 repeats nothing, hence
    // no repeat shade.
    EXPECT_EQ(drawn.pixel(x + 3, y), SongPicture::kBackground);
}

// The file is the scene replayed: each mark and each voice's note of the
// scene shows in its colour where the scene puts it.
TEST(SongPicture, FileShowsTheScenesMarksAndNotesWhereItPutsThem) {
    const SongPicture picture(fourBars());
    const DrawnPicture drawn{picture};
    // Nothing is drawn on this one-pixel surface. It is there because a cairo context, needed to
    // measure text, cannot be made without a target.
    const CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    const CairoContext cr(cairo_create(surface.get()));
    const PictureLayout& layout = drawn.layout();
    const PictureScene scene = picture.scene(
        layout, PictureArea{0, 0, layout.width(), layout.height()}, CairoTextMeasure(cr.get()));
    int marks = 0;
    int notes = 0;
    for (const SceneItem& item : scene.items) {
        const auto n = scene.numbersOf(item);
        if (item.kind == SceneKind::mark) {
            ++marks;
            // The centre itself is looked at, so each mark's shape has to cover its own middle. A
            // hollow shape would fail here.
            EXPECT_EQ(drawn.pixel(n[0], n[1]), SongPicture::kLossColour)
                << "mark " << marks << " at " << n[0] << ", " << n[1];
        } else if (item.role == SceneRole::voiceNote) {
            ++notes;
            const SceneColour colour = scene.colours[item.colour];
            // The middle of the item's first rectangle, away from edges that smoothing may blend
            // with the background.
            EXPECT_EQ(sceneColour(drawn.pixel(n[0] + n[2] / 2, n[1] + n[3] / 2)), colour);
        }
    }
    // One mark for the single lost note, and in the legend one for each reason but the cut's,
    // which has no mark.
    EXPECT_EQ(marks, 1 + kLossReasonCount - 1) << "the lost note's and the legend's";
    // The sounding pattern is played twice, in bars 1 and 3.
    EXPECT_EQ(notes, 2);
}

TEST(SongPicture, GreysTheBarsPastTheCut) {
    PictureContent content = fourBars();
    // Bars 0 and 1 are kept and the grey starts at row 16, so row 14 below is still plain and row
    // 17 is not.
    content.cut = PictureCut{.keptBar = 2, .bytes = 100};
    const DrawnPicture drawn{SongPicture(content)};
    EXPECT_EQ(drawn.at(kRowsPerBar + 6, kEmptyPitch), SongPicture::kBackground)
        << "the last bar kept";
    // From the first row of the first bar cut to the last bar, in bars that
    // repeat and bars that do not.
    for (const double row : {2.0 * kRowsPerBar + 1, 2.0 * kRowsPerBar + 6, 3.0 * kRowsPerBar + 6}) {
        const PictureColour past = drawn.at(row, kEmptyPitch);
        EXPECT_LT(past.red, 200) << "row " << row;
        EXPECT_LT(past.blue, 200) << "row " << row;
    }
}

// The legend's names come from the catalogue; in every language they leave
// the right edge of the narrowest picture blank, so none is cut off.
class LegendInLanguageTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A null result means that the locale is not installed. Skipping in SetUp keeps the test
        // body from running, while TearDown still runs.
        if (std::setlocale(LC_MESSAGES, GetParam()) == nullptr) {
            GTEST_SKIP() << "this machine has no " << GetParam() << " locale";
        }
        ::bindtextdomain(kTextDomain, CHIRPOMAT_BUILD_LOCALE_DIR);
        ::bind_textdomain_codeset(kTextDomain, "UTF-8");
    }
    // The locale belongs to the whole process, so leaving it set would change the texts that later
    // tests see.
    void TearDown() override { std::setlocale(LC_MESSAGES, "C"); }
};

TEST_P(LegendInLanguageTest, FitsTheNarrowestPicture) {
    const DrawnPicture drawn{SongPicture(fourBars())};
    // The check means something only at the least width, where the names have the least room.
    ASSERT_EQ(drawn.width(), static_cast<int>(PictureLayout::kMinWidth));
    const double top = drawn.layout().legendTop();
    for (double y = top; y < drawn.height(); ++y) {
        for (double x = drawn.width() - 40; x < drawn.width(); ++x) {
            // ASSERT stops at the first stray pixel; EXPECT could report thousands.
            ASSERT_EQ(drawn.pixel(x, y), SongPicture::kBackground) << "at " << x << ", " << y;
        }
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the dot and hyphen of
// "en_US.UTF-8" cannot go in as they are.
INSTANTIATE_TEST_SUITE_P(Languages, LegendInLanguageTest,
                         ::testing::Values("C", "en_US.UTF-8", "ru_RU.UTF-8"),
                         [](const auto& run) { return test::identifier(run.param); });

TEST(SongPicture, FindsTheBarsThatRepeatAnEarlierOne) {
    // Each entry is the index of the earlier bar that is repeated, counted from 0, or -1 for a bar
    // that is new.
    EXPECT_THAT(SongPicture(fourBars()).repeatOf(), ::testing::ElementsAre(-1, -1, 0, 1));
}

TEST(PictureLayout, FileIsAtLeastItsLeastSizeAndAtMostItsWidest) {
    // No bar at all is what a start bar past the song's end leaves.
    for (const std::int32_t bars : {0, 1}) {
        PictureContent shortSong = fourBars();
        shortSong.bars = bars;
        const DrawnPicture drawn{SongPicture(shortSong)};
        EXPECT_GE(drawn.width(), PictureLayout::kMinWidth) << bars << " bars";
        EXPECT_GE(drawn.height(), PictureLayout::kMinHeight) << bars << " bars";
    }

    PictureContent longSong = fourBars();
    // 1500 bars of 32 rows are 48000 rows, enough to make the width limit matter. Only the layout
    // is built, so no picture of that size is drawn.
    longSong.bars = 1500;
    longSong.rowsPerBar = 32;
    const PictureLayout layout(longSong, PictureLayout::fileScale(longSong));
    EXPECT_LE(layout.width(), PictureLayout::kMaxFileWidth + 1);
    // Without a lower bound, a layout that fell back to the least width would pass as well.
    EXPECT_GT(layout.width(), 2 * PictureLayout::kMinWidth);
}

TEST(PictureLayout, PitchesBelowTheLowestDrawnSitAtTheBottom) {
    PictureContent content = fourBars();
    // A negative pitch must neither pull the range below 0 nor be placed outside the picture.
    content.lost[0].pitch = -7;
    const PictureLayout layout(content, PictureScale{});
    EXPECT_EQ(layout.lowPitch(), 0);
    EXPECT_EQ(layout.yOfPitch(-7), layout.yOfPitch(0));
}

class PictureFileTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    SongPicture picture{fourBars()};
};

TEST_F(PictureFileTest, SvgIsWellFormedXml) {
    writePictureFile("song.svg", picture);
    EXPECT_THAT(test::readText("song.svg"), HasSubstr("<svg"));
    // Needs xmllint on the PATH: a missing program gives a non-zero status too and fails the test.
    EXPECT_EQ(std::system("xmllint --noout song.svg"), 0);
}

TEST_F(PictureFileTest, EachExtensionGivesItsType) {
    // The capitals are deliberate: the extension has to be matched whatever its case.
    writePictureFile("song.PDF", picture);
    EXPECT_THAT(test::readText("song.PDF"), StartsWith("%PDF-"));
    writePictureFile("song.png", picture);
    // The hex escape ends at the P, which is no hex digit, so the text starts with the byte 0x89
    // and then "PNG", as PNG files do.
    EXPECT_THAT(test::readText("song.png"), StartsWith("\x89PNG"));
}

TEST_F(PictureFileTest, UnknownTypeIsRefusedAndWritesNothing) {
    try {
        writePictureFile("song.gif", picture);
        // Reached only when nothing was thrown. FAIL returns from the test at once.
        FAIL() << "a .gif was written";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("use .png, .svg or .pdf"));
    }
    // The type has to be refused before the file is created, or an empty song.gif would be left
    // behind.
    EXPECT_FALSE(fs::exists("song.gif"));
}

}  // namespace
}  // namespace chirpomat
