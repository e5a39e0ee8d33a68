/*
 * Drives the main window from opening a song to converting it, then checks the picture of the
 * result and the list of lost notes beside it. Songs are built from MIDI bytes or read from the
 * test data, and the memory budget decides whether the end is cut off. The tests then act as a
 * user would, by choosing list entries, turning the wheel, saving or playing, and compare scroll
 * positions, scales, files and pixels. Helpers that ask for the last picture or its losses need a
 * finished conversion first. Playing advances when a test pulls samples from the recording output.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/result_window.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/main_window_fixture.h"
#include "support/midi_bytes.h"

namespace chirpomat::test {
namespace {

// Must stay long enough to lose notes past the cut at a budget of 1000 and to leave room for
// scrolling while zoomed.
const std::filesystem::path kLongSong =
    std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs/d_e1m8.mid";

// Ticks per quarter note, written into the header of each song made here.
constexpr int kDivision = 96;
// The bar (from 1) the crowded chord of crowdedLateSong() comes in.
constexpr int kCrowdedBar = 41;

// Forty bars of single notes, then the chord of twenty in bar 41: its
// losses lie far to the right of where the picture starts.
Bytes crowdedLateSong() { return cat({newNoteEveryBar(kCrowdedBar - 1), chord(20)}); }

// Where the point at viewport x `x` lies in the picture, in rows.
double rowAt(const gui::PictureView& view, double x) {
    // The scroll bar and xOfRow() both count picture pixels, and row 0 need not start at 0. With
    // an origin of 40, a scroll of 300 and 2 pixels per row, viewport x 250 is row (300 + 250 -
    // 40) / 2 = 255.
    const double origin = view.xOfRow(0);
    return (view.horizontalScrollBar()->value() + x - origin) / view.scale().pixelsPerRow;
}

// The main window over a recording sound output, in a scratch directory.
class ResultPictureTest : public MainWindowFixture {
protected:
    // Writes `body` as a song, opens it and converts it with `budget` bytes.
    void convertSong(const Bytes& body, const char* budget = "19797") {
        // A format 0 file has exactly one track. The end-of-track event is added here, so `body`
        // must not bring its own.
        writeBytes("song.mid", smf(0, kDivision, {cat({body, kEndOfTrack})}));
        convertFile(scratch.path() / "song.mid", budget);
    }
    void convertFile(const std::filesystem::path& song, const char* budget = "19797") {
        // Opening comes first because the conversion works on the opened song. The function
        // returns void because ASSERT_TRUE leaves it with a bare return.
        openFile(song);
        convertWithBudget(budget);
        // Laid out at its size, as a person sees it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&resultWindow()));
    }

    gui::ResultWindow& resultWindow() { return control<gui::ResultWindow>("ResultWindow"); }
    gui::PictureView& view() { return control<gui::PictureView>("ResultPicture"); }
    QTreeWidget& losses() { return control<QTreeWidget>("ResultLosses"); }
    // Read from the picture of the latest conversion, so it needs one to exist, and its value can
    // differ from song to song.
    int rowsPerBar() { return window.application().lastPicture()->rowsPerBar; }
    int scrolledX() { return view().horizontalScrollBar()->value(); }

    // Whether picture x `left` to `right` lies within what the view shows.
    bool inView(double left, double right) {
        // Both ends must fit, so a stretch wider than the viewport is never in view, wherever the
        // picture is scrolled.
        return left >= scrolledX() && right <= scrolledX() + view().viewport()->width();
    }
    bool barInView(int keptBar) {
        // `keptBar` counts from 0: bar 0 runs from row 0 to rowsPerBar(), and bar 40 starts at row
        // 40 * rowsPerBar().
        return inView(view().xOfRow(keptBar * rowsPerBar()),
                      view().xOfRow((keptBar + 1) * rowsPerBar()));
    }

    // Turns the wheel over viewport point `at` by `eighths` of a degree.
    void turnWheel(QPointF at, int eighths, Qt::KeyboardModifiers modifiers) {
        // A scroll area takes its wheel events on the viewport, so the event goes there. The pixel
        // delta is left null and the angle carries the turn: 120 eighths are 15 degrees, one notch
        // of a common wheel.
        QWidget& port = *view().viewport();
        QWheelEvent event(at, port.mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Delivered before the call returns, so a test can read the new scale or scroll position
        // at once.
        QApplication::sendEvent(&port, &event);
    }
};

TEST_F(ResultPictureTest, NotesLostForWantOfVoicesAreListedUnderTheirBar) {
    convertSong(chord(20));

    // Twenty notes at once against sixteen voices leave four without one, all gathered under the
    // single bar of the song.
    ASSERT_EQ(losses().topLevelItemCount(), 1);
    const QTreeWidgetItem& bar = *losses().topLevelItem(0);
    EXPECT_EQ(bar.text(0), "Такт 1: 4");
    ASSERT_EQ(bar.childCount(), 4);
    // The first sixteen notes got the voices: 56 to 59 are the ones lost.
    EXPECT_EQ(bar.child(0)->text(0),
              "стр. 0, кан. 1, нота 56 (G#3), инстр. 0: нет свободного голоса");
    EXPECT_EQ(bar.child(3)->text(0),
              "стр. 0, кан. 1, нота 59 (B3), инстр. 0: нет свободного голоса");
}

TEST_F(ResultPictureTest, ASongPlayedWholeSaysNothingWasLost) {
    convertSong(newNoteEveryBar(4));

    // The list is not left empty when all notes sound: one childless entry says so, which is why
    // the count is 1 and not 0.
    ASSERT_EQ(losses().topLevelItemCount(), 1);
    EXPECT_EQ(losses().topLevelItem(0)->text(0), "Ничего не потеряно");
    EXPECT_EQ(losses().topLevelItem(0)->childCount(), 0);
}

TEST_F(ResultPictureTest, TheNotesPastTheCutAreOneLineThatLeadsToTheCut) {
    convertFile(kLongSong, "1000");
    const auto& record = *window.application().lastLosses();
    const std::int64_t afterCut = record.count(LossReason::afterCut);
    // Guards the rest of the test: with nothing past the cut there would be no last line to look
    // for.
    ASSERT_GT(afterCut, 0);

    const int count = losses().topLevelItemCount();
    ASSERT_GT(count, 0);
    QTreeWidgetItem* cut = losses().topLevelItem(count - 1);
    EXPECT_TRUE(cut->text(0).startsWith(QStringLiteral("после обрезки: %1 ").arg(afterCut)))
        << cut->text(0).toStdString();
    // Several losses in one bar share a top-level entry, so the set counts distinct bars. The line
    // for the cut comes on top of those, hence count - 1.
    std::set<int> barsLosing;
    for (const LostNote& lost : record.lost()) barsLosing.insert(lost.place.bar);
    EXPECT_EQ(count - 1, static_cast<int>(barsLosing.size()));

    const int cutBar = window.application().lastPicture()->cut->keptBar;
    // Scrolled to the far end, the picture no longer shows the cut. Only then does finding it in
    // view after the choice prove that the choice scrolled there.
    view().horizontalScrollBar()->setValue(view().horizontalScrollBar()->maximum());
    ASSERT_FALSE(barInView(cutBar));
    losses().setCurrentItem(cut);
    EXPECT_TRUE(barInView(cutBar));
}

TEST_F(ResultPictureTest, ChoosingABarScrollsThePictureToIt) {
    convertSong(crowdedLateSong());
    ASSERT_EQ(losses().topLevelItemCount(), 1);
    QTreeWidgetItem* bar = losses().topLevelItem(0);
    ASSERT_EQ(bar->text(0), QStringLiteral("Такт %1: 4").arg(kCrowdedBar));
    // The list numbers bars from 1 and the picture from 0, so bar 41 in the text is bar 40 here.
    const int keptBar = kCrowdedBar - 1;
    ASSERT_EQ(scrolledX(), 0);
    ASSERT_FALSE(barInView(keptBar));

    losses().setCurrentItem(bar);
    EXPECT_TRUE(barInView(keptBar)) << "scrolled to " << scrolledX();

    // Scrolled away by hand, the same entry clicked again brings the bar back.
    view().horizontalScrollBar()->setValue(0);
    // The entry is still the current one, so a click on it changes no selection. The window has to
    // answer the click itself, not just a change of current entry. The rectangle is in viewport
    // coordinates, as the click needs.
    const QRect place = losses().visualItemRect(bar);
    QTest::mouseClick(losses().viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_TRUE(barInView(keptBar));
}

TEST_F(ResultPictureTest, ChoosingALostNoteShowsItsBarAndPitch) {
    convertSong(crowdedLateSong());
    QTreeWidgetItem* bar = losses().topLevelItem(0);
    bar->setExpanded(true);
    // Squeezed low, the picture must scroll to find the note's pitch.
    resultWindow().resize(1100, 260);
    // Lets the new size reach the layout, since the scroll bar's range is stale until then.
    QApplication::processEvents();
    ASSERT_GT(view().verticalScrollBar()->maximum(), 0);
    // The last loss on record has to be the note behind child(3), the last of the bar's four
    // entries, so both must keep the same order.
    const auto& lost = window.application().lastLosses()->lost().back();

    losses().setCurrentItem(bar->child(3));
    EXPECT_TRUE(barInView(lost.place.keptBar));
    // yOfPitch() gives the upper edge of the pitch's strip, one pixelsPerSemitone tall. Both edges
    // are checked, so a strip half cut off does not pass.
    const double top = view().yOfPitch(lost.pitch);
    const int scrolledY = view().verticalScrollBar()->value();
    EXPECT_GE(top, scrolledY);
    EXPECT_LE(top + view().scale().pixelsPerSemitone, scrolledY + view().viewport()->height());
}

TEST_F(ResultPictureTest, CtrlAndTheWheelZoomTimeAroundThePointer) {
    convertFile(kLongSong);
    // Starts away from the left end. At 0, zooming out could need a negative scroll value, and the
    // row under the pointer would then slip.
    view().horizontalScrollBar()->setValue(300);
    const QPointF pointer(250, 100);
    const double before = view().scale().pixelsPerRow;
    const double rowUnder = rowAt(view(), pointer.x());
    const double semitone = view().scale().pixelsPerSemitone;

    turnWheel(pointer, 120, Qt::ControlModifier);
    EXPECT_GT(view().scale().pixelsPerRow, before * 1.1);
    // The wheel stretches time alone, so the height of a semitone must stay exactly as it was.
    EXPECT_EQ(view().scale().pixelsPerSemitone, semitone);
    // Within a pixel, rounded to the scroll bar's steps.
    EXPECT_NEAR(rowAt(view(), pointer.x()), rowUnder, 1 / view().scale().pixelsPerRow);

    // Two notches out after one in leave the scale one notch below where it began, hence less than
    // `before`.
    turnWheel(pointer, -240, Qt::ControlModifier);
    EXPECT_LT(view().scale().pixelsPerRow, before);
    EXPECT_NEAR(rowAt(view(), pointer.x()), rowUnder, 1 / view().scale().pixelsPerRow);
}

TEST_F(ResultPictureTest, ZoomStopsAtItsLimits) {
    convertFile(kLongSong);
    for (int notch = 0; notch < 40; ++notch) turnWheel({100, 100}, 120, Qt::ControlModifier);
    EXPECT_EQ(view().scale().pixelsPerRow, gui::PictureView::kMaxPixelsPerRow);
    // Twice as many notches as on the way in, because this run has to cross the whole range from
    // the upper limit to the lower. Exact equality holds only if the scale is set to the limit
    // itself.
    for (int notch = 0; notch < 80; ++notch) turnWheel({100, 100}, -120, Qt::ControlModifier);
    EXPECT_EQ(view().scale().pixelsPerRow, gui::PictureView::kMinPixelsPerRow);
}

TEST_F(ResultPictureTest, ThePlainWheelScrollsWithoutZooming) {
    convertFile(kLongSong);
    resultWindow().resize(1100, 900);
    QApplication::processEvents();
    const double scale = view().scale().pixelsPerRow;
    // The sum of both scroll bars is compared, so the test accepts scrolling along either axis. A
    // negative turn must make it grow.
    const int scrolled = scrolledX() + view().verticalScrollBar()->value();

    turnWheel({100, 100}, -120, Qt::NoModifier);
    EXPECT_EQ(view().scale().pixelsPerRow, scale);
    EXPECT_GT(scrolledX() + view().verticalScrollBar()->value(), scrolled);
}

// Answers the save dialog with `answer` in the scratch directory, writing
// down what it was offered.
class SavePictureTest : public ResultPictureTest {
protected:
    void answerWith(const std::string& answer) {
        // `answer` is captured by copy because the chooser is called after this function has
        // returned. An empty answer becomes a null QString, which stands for a cancelled dialog.
        resultWindow().setPictureFileChooser([this, answer](QWidget*, const QString& suggested) {
            offered = suggested;
            return answer.empty() ? QString() : QString::fromStdString(answer);
        });
    }
    // Stays null until the chooser is called.
    QString offered;
};

TEST_F(SavePictureTest, SaveWritesThePictureTheChooserNames) {
    convertSong(chord(20));
    const std::filesystem::path file = scratch.path() / "picture.png";
    answerWith(file.string());
    click("ResultSavePicture");

    EXPECT_EQ(offered, "song.png");
    EXPECT_TRUE(prompts.errors.empty());
    const Bytes bytes = readBytes(file);
    // Checked before the first eight bytes are taken, since begin() + 8 would run past the end of
    // a shorter file. Those eight are the PNG signature.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
}

TEST_F(SavePictureTest, CancellingWritesNothing) {
    convertSong(chord(20));
    answerWith("");
    click("ResultSavePicture");

    EXPECT_TRUE(prompts.errors.empty());
    // The four names are those expected without a saved picture, so any other name is a file the
    // cancelled save left.
    EXPECT_TRUE(
        scratch.namesOtherThan({"song.mid", "song.chirpomat", "music.asm", "set.txt"}).empty());
}

struct BadFileCase {
    const char* name;
    const char* file;     // under the scratch directory
    const char* message;  // a part of the error shown
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BadPictureFileTest : public SavePictureTest,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadPictureFileTest, ShowsTheErrorInTheErrorBox) {
    convertSong(chord(20));
    answerWith((scratch.path() / GetParam().file).string());
    click("ResultSavePicture");

    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors.front().find(GetParam().message), std::string::npos)
        << prompts.errors.front();
    // A save that fails must leave no empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / GetParam().file));
    EXPECT_TRUE(resultWindow().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Files, BadPictureFileTest,
                         ::testing::Values(BadFileCase{.name = "UnknownType",
                                                       .file = "picture.bmp",
                                                       .message = "unknown picture type '.bmp'"},
                                           BadFileCase{.name = "MissingFolder",
                                                       .file = "no/such/folder/picture.png",
                                                       .message = "File not found: the folder "}),
                         CaseName{});

// Samples that play `rows` rows.
std::size_t samplesFor(double rows, int rate) {
    // Rows divided by rows per second give seconds, and times the rate, samples. The cast drops
    // the fraction, so a whole number of rows may fall just short of its boundary.
    return static_cast<std::size_t>(rows * rate / kDefaultRowsPerSecond);
}

// How many pixels of viewport column `x` have the playhead's colour.
int playheadPixels(const QImage& image, int x) {
    // `image` must be a grab of the viewport for `x` to be a viewport column. Colours are compared
    // exactly, so a blended pixel does not count.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == gui::PictureView::kPlayheadColour) ++count;
    }
    return count;
}

TEST_F(ResultPictureTest, ThePictureIsDrawnAndThePlayheadFollowsThePlaying) {
    // So slow a tempo that Open chooses step 1: 384 rows a bar, as laid out.
    convertSong(cat({tempoEvent(8'000'000), newNoteEveryBar(8)}));
    // Grabbed before Play, as the picture without a playhead to compare with later.
    QImage still = view().viewport()->grab().toImage();
    ASSERT_FALSE(still.isNull());
    // Mostly the picture's white page, not the window's grey.
    int page = 0;
    for (int y = 0; y < still.height(); ++y) {
        for (int x = 0; x < still.width(); ++x) page += still.pixel(x, y) == qRgb(255, 255, 255);
    }
    EXPECT_GT(page, still.width() * still.height() / 2);
    EXPECT_FALSE(view().playhead().has_value());

    click("ResultPlay");
    // One and a half bars, 384 + 192 = row 576, puts the playhead away from a bar's edge. The half
    // row added below lands the pull inside row 576, so rounding cannot leave it in row 575.
    const int rows = rowsPerBar() + rowsPerBar() / 2;
    sound.pullBlock(samplesFor(rows + 0.5, sound.rate));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().playhead() == rows; }, 2000));
    // xOfRow() counts from the picture's left end and the grab from the viewport's, so the scroll
    // is taken off. It is read after the wait because playing may scroll the picture.
    const int x = static_cast<int>(std::floor(view().xOfRow(rows))) - scrolledX();
    const int height = static_cast<int>(view().yOfPitch(0));
    const QImage playing = view().viewport()->grab().toImage();
    // Half the height is enough, which leaves room for pixels of other colours in the column.
    EXPECT_GT(playheadPixels(playing, x), height / 2);
    EXPECT_EQ(playheadPixels(still, x), 0);

    click("ResultStop");
    EXPECT_FALSE(view().playhead().has_value());
    EXPECT_EQ(playheadPixels(view().viewport()->grab().toImage(), x), 0);
}

TEST_F(ResultPictureTest, ThePictureScrollsToKeepThePlayheadInSight) {
    convertSong(crowdedLateSong());
    auto& position = control<QSlider>("ResultPosition");
    // Bar 39, far right of what is shown. The scroll must still be 0 after this, so that the later
    // scrolling is the playhead's doing.
    position.setValue(kCrowdedBar - 2);
    ASSERT_EQ(scrolledX(), 0);

    click("ResultPlay");
    sound.pullBlock(samplesFor(1, sound.rate));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().playhead().has_value(); }, 2000));
    const double x = view().xOfRow(static_cast<double>(*view().playhead()));
    EXPECT_TRUE(inView(x, x + 1)) << "playhead at " << x << ", scrolled to " << scrolledX();
}

}  // namespace
}  // namespace chirpomat::test
