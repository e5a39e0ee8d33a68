#include "gui/main_window.h"

#include <QFont>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/save_timing.h"
#include "base/translation.h"
#include "gui/caption_width.h"

namespace chirpomat::gui {

namespace {

// The layout is in pixels, so the fonts are too: a point size would follow
// the screen's resolution and outgrow the controls.
constexpr int kWindowFontPixels = 11;
constexpr int kSmallFontPixels = 10;
constexpr int kMemoFontPixels = 19;
constexpr int kNoteFontPixels = 16;

QFont withPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

void setCaption(QAbstractButton& button, const QString& caption) { button.setText(caption); }
void setCaption(QLabel& label, const QString& caption) { label.setText(caption); }
// The form table gives no other widget a caption.
void setCaption(QWidget&, const QString&) {}

// A translated caption may be longer than the box the original gave its
// widget: the widget grows to the right rather than clip it. Original
// captions keep the original boxes.
void widenToCaption(QWidget& widget) {
    int wanted = widget.sizeHint().width();
    if (const auto* button = qobject_cast<QPushButton*>(&widget)) wanted = captionWidth(*button);
    if (wanted > widget.width()) widget.resize(wanted, widget.height());
}

// What a kind of widget needs beyond its place, caption and look.
void setUp(QComboBox& box, const QFont&) {
    box.setEditable(true);
    // A typed step or template name is only text; it must not become an item.
    box.setInsertPolicy(QComboBox::NoInsert);
}
void setUp(QSlider& slider, const QFont&) {
    slider.setRange(0, 99);
    slider.setTickPosition(QSlider::TicksBelow);
    slider.setTickInterval(10);
}
void setUp(QPlainTextEdit& memo, const QFont& windowFont) {
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setFont(withPixelSize(windowFont, kMemoFontPixels));
    memo.setTabChangesFocus(true);
}
void setUp(QWidget&, const QFont&) {}

// A condensed face keeps each caption inside the box the original gave it;
// the system's usual faces are wider than the one it was laid out for.
QFont windowFont(QFont font) {
    font.setPixelSize(kWindowFontPixels);
    font.setStretch(QFont::Condensed);
    return font;
}

}  // namespace

MainWindow::MainWindow(UserPrompts& prompts, MidiOut& midiOut, SoundOutput& soundOutput,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      prompts_(prompts, [this] { showControls(); }),
      app_(prompts_, midiOut),
      resultWindow_(soundOutput, prompts_, this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Chirpomat " CHIRPOMAT_VERSION));
    setFont(windowFont(font()));
    // The original form, with a strip below it for the status line.
    setFixedSize(641, 333);
    placeControls();
    arrangeTabOrder();
    placeResultButton();
    showControls();
    connectHandlers();
}

void MainWindow::placeResultButton() {
    resultButton_.setObjectName(QStringLiteral("ResultButton"));
    resultButton_.setGeometry(88, 8, 28, 25);
    resultButton_.setText(QStringLiteral("♪"));
    // The note is the whole caption; at the form's size it would be a speck.
    resultButton_.setFont(withPixelSize(font(), kNoteFontPixels));
    resultButton_.setToolTip(QString::fromUtf8(chirpomat::tr("Окно результата")));
    // Nothing to show before the first Convert.
    resultButton_.setEnabled(false);
    // Last in the Tab order, so the original controls keep theirs.
    const auto& form = FormWidgets::controls();
    const auto last = std::ranges::max_element(form, {}, &FormControl::tabStop);
    QWidget::setTabOrder(&widgets_.widget(*last), &resultButton_);
    connect(&resultButton_, &QPushButton::clicked, this, &MainWindow::showResult);
}

void MainWindow::placeControls() {
    for (const FormControl& control : FormWidgets::controls()) {
        QWidget& widget = widgets_.widget(control);
        widget.setObjectName(
            QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size())));
        widget.setGeometry(control.geometry);
        std::visit(
            [&](const auto& binding) {
                auto& typed = widgets_.*binding.widget;
                if (*control.caption != '\0')
                    setCaption(typed, QString::fromUtf8(chirpomat::tr(control.caption)));
                setUp(typed, font());
            },
            control.binding);
        switch (control.look) {
            case Look::normal:
                break;
            case Look::smallFont:
                widget.setFont(withPixelSize(font(), kSmallFontPixels));
                break;
            case Look::hidden:
                widget.hide();
                break;
        }
        // gettext answers the empty text with the catalogue's header, so only a real caption
        // counts.
        const bool translated =
            *control.caption != '\0' && chirpomat::tr(control.caption) != control.caption;
        if (translated) widenToCaption(widget);
    }
}

void MainWindow::arrangeTabOrder() {
    std::vector<const FormControl*> stops;
    for (const FormControl& control : FormWidgets::controls()) {
        if (control.tabStop != 0) stops.push_back(&control);
    }
    std::ranges::sort(stops, {}, &FormControl::tabStop);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(&widgets_.widget(*stops[i - 1]), &widgets_.widget(*stops[i]));
    }
    if (!stops.empty()) widgets_.widget(*stops.front()).setFocus();
}

void MainWindow::connectHandlers() {
    std::vector<QRadioButton*> options;
    for (const FormControl& control : FormWidgets::controls()) {
        std::visit(
            [&](const auto& binding) {
                using Kind = std::decay_t<decltype(binding)>;
                auto& widget = widgets_.*binding.widget;
                if constexpr (std::is_same_v<Kind, Click>) {
                    connect(&widget, &QPushButton::clicked, this,
                            [this, command = binding.command] { run(command); });
                } else if constexpr (std::is_same_v<Kind, WindowClick>) {
                    connect(&widget, &QPushButton::clicked, this,
                            [this, command = binding.command] { (this->*command)(); });
                } else if constexpr (std::is_same_v<Kind, Hold>) {
                    connect(&widget, &QPushButton::pressed, this,
                            [this, command = binding.press] { run(command); });
                    connect(&widget, &QPushButton::released, this,
                            [this, command = binding.release] { run(command); });
                } else if constexpr (std::is_same_v<Kind, Choice>) {
                    connect(&widget, &QComboBox::activated, this,
                            [this, command = binding.command] { run(command); });
                } else if constexpr (std::is_same_v<Kind, Rows>) {
                    connect(&widget, &QListWidget::currentRowChanged, this,
                            [this, command = binding.command](int row) {
                                if (row >= 0) run([this, command, row] { (app_.*command)(row); });
                            });
                } else if constexpr (std::is_same_v<Kind, Option>) {
                    options.push_back(&widget);
                }
            },
            control.binding);
    }

    // Tab enters a group of radio buttons at the checked one, as in the
    // original; the arrow keys still move between them.
    const auto tabStopOnChecked = [options] {
        for (QRadioButton* radio : options) {
            radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QRadioButton* radio : options) {
        connect(radio, &QRadioButton::toggled, this, tabStopOnChecked);
    }
    tabStopOnChecked();
}

void MainWindow::run(Command command) {
    if (command == &Application::convert) {
        convert();
        return;
    }
    run([this, command] { (app_.*command)(); });
}

bool MainWindow::run(const std::function<void()>& command) {
    readWidgets();
    busy_ = true;
    const bool succeeded = app_.dispatch(command);
    busy_ = false;
    showControls();
    watchOpenSong();
    dropSearchOfOtherSong();
    return succeeded;
}

void MainWindow::dropSearchOfOtherSong() {
    if (fitDialog_ && fitDialog_->songReading() != app_.songReading()) fitDialog_->songReplaced();
}

void MainWindow::watchOpenSong() {
    if (app_.songPath() == watchedSong_) return;
    watchedSong_ = app_.songPath();
    songWatcher_.watch(watchedSong_);
}

void MainWindow::convert() {
    // The song heard would no longer be the one music.asm holds.
    resultWindow_.stop();
    if (!run([this] { app_.convert(); })) return;
    if (showConvertedSong()) showResult();
}

bool MainWindow::showConvertedSong() {
    const auto& song = app_.convertedSong();
    const auto& summary = app_.lastConversion();
    const auto& picture = app_.lastPicture();
    const auto& losses = app_.lastLosses();
    if (!song || !summary || !picture || !losses) return false;
    resultWindow_.showSong(*song, *summary, *picture, *losses);
    resultButton_.setEnabled(true);
    return true;
}

void MainWindow::followSongOnDisk() {
    if (busy_) {
        // After the command, whose dialog may still be waiting for an answer.
        songWatcher_.lookAgainIn(kSaveSettle);
        return;
    }
    readWidgets();
    busy_ = true;
    const SongChangeOutcome outcome = app_.songChangedOnDisk(std::chrono::steady_clock::now());
    busy_ = false;
    showControls();
    dropSearchOfOtherSong();
    if (outcome.lookAgainIn) songWatcher_.lookAgainIn(*outcome.lookAgainIn);
    if (!outcome.converted) return;
    // The musician listening goes on listening, to the new song; the window
    // is not raised over the editor they are working in.
    const bool listening = resultWindow_.isVisible();
    if (showConvertedSong() && listening) resultWindow_.play();
}

void MainWindow::showResult() {
    resultWindow_.show();
    resultWindow_.raise();
    resultWindow_.activateWindow();
}

void MainWindow::fit() {
    std::optional<FitStart> start;
    if (!run([this, &start] { start = app_.fitStart(); })) return;
    fitDialog_ = std::make_unique<FitDialog>(
        std::move(*start),
        [this](const ConversionRequest& request, std::uint64_t songReading) {
            return run([this, &request, songReading] { app_.applyRequest(request, songReading); });
        },
        this);
    fitDialog_->show();
}

void MainWindow::start() { run(&Application::startUp); }

void MainWindow::finish() { run(&Application::shutDown); }

void MainWindow::open() { run(&Application::openSong); }

}  // namespace chirpomat::gui
