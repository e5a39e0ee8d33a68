/*
 * Runs the settings search on a worker thread and lets the person pick one of the best candidates.
 * Changing the speed controls drops the running search and starts a new one. The worker touches no
 * widget: it posts progress and its result to the dialog's thread, where they are matched against
 * the current search's number and ignored when stale. A finished ranking fills the list, and the
 * chosen row's request goes to the callback given at construction. The stop flag ends a search
 * early and may be cleared only after the old thread has been joined.
 */
#include "gui/fit_dialog.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "base/translation.h"
#include "fit/fit_text.h"

namespace chirpomat::gui {

namespace {

// Rows the list shows; the search drops a branch once it cannot reach them.
constexpr std::size_t kShownCandidates = 10;

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The list's columns, in order.
enum Column { changes, fits, bars, bytes, speed, lost, columnCount };

// The titles must stand in the order of Column, whose values also index the cells of a row.
QStringList columnTitles() {
    return {text(chirpomat::tr("Изменения")),     text(chirpomat::tr("Влезло")),
            text(chirpomat::tr("Тактов")),        text(chirpomat::tr("Байт")),
            text(chirpomat::tr("Скорость игры")), text(chirpomat::tr("Потеряно"))};
}

}  // namespace

FitDialog::FitDialog(FitStart start, ApplyRequest apply, QWidget* parent)
    : QDialog(parent), start_(std::move(start)), applyRequest_(std::move(apply)) {
    setObjectName(QStringLiteral("FitDialog"));
    setWindowTitle(text(chirpomat::tr("Chirpomat — подбор настроек")));
    // The controls stay as the search found them until it is done with.
    setWindowModality(Qt::WindowModal);

    status_.setObjectName(QStringLiteral("FitStatus"));
    status_.setWordWrap(true);
    progress_.setObjectName(QStringLiteral("FitProgress"));
    keepSpeed_.setObjectName(QStringLiteral("FitKeepSpeed"));
    keepSpeed_.setText(text(chirpomat::tr("Сохранять скорость песни")));
    keepSpeed_.setToolTip(text(chirpomat::tr(
        "Пробовать только шаги, при которых песня звучит со скоростью в этих пределах")));
    // The song's speed is kept unless the person lets it go.
    keepSpeed_.setChecked(true);
    const SpeedBand kept;
    for (auto [box, name, value] : {std::tuple{&slowest_, "FitSlowestSpeed", kept.slowest},
                                    std::tuple{&fastest_, "FitFastestSpeed", kept.fastest}}) {
        box->setObjectName(QString::fromLatin1(name));
        // The range has to come before the value: a spin box starts with a maximum of 99 and would
        // cut 133 down to it.
        box->setRange(static_cast<int>(kSlowestBandSpeed), static_cast<int>(kFastestBandSpeed));
        box->setValue(static_cast<int>(value));
        box->setSuffix(QStringLiteral("%"));
        // Typing searches once the number is entered, not at every digit.
        box->setKeyboardTracking(false);
    }
    slowest_.setPrefix(text(chirpomat::tr("от ")));
    fastest_.setPrefix(text(chirpomat::tr("до ")));
    candidates_.setObjectName(QStringLiteral("FitCandidates"));
    candidates_.setColumnCount(columnCount);
    candidates_.setHeaderLabels(columnTitles());
    candidates_.setRootIsDecorated(false);
    candidates_.setSelectionMode(QAbstractItemView::SingleSelection);
    candidates_.setAllColumnsShowFocus(true);
    apply_.setObjectName(QStringLiteral("FitApply"));
    apply_.setText(text(chirpomat::tr("Применить")));
    cancel_.setObjectName(QStringLiteral("FitCancel"));

    layout_.addWidget(&status_, 0, 0, 1, 3);
    layout_.addWidget(&progress_, 1, 0, 1, 3);
    layout_.addWidget(&candidates_, 2, 0, 1, 3);
    speedRow_.addWidget(&keepSpeed_);
    speedRow_.addWidget(&slowest_);
    speedRow_.addWidget(&fastest_);
    speedRow_.addStretch(1);
    layout_.addLayout(&speedRow_, 3, 0);
    layout_.addWidget(&apply_, 3, 1);
    layout_.addWidget(&cancel_, 3, 2);
    layout_.setRowStretch(2, 1);
    layout_.setColumnStretch(0, 1);
    resize(820, 360);

    // Connected after the controls have their first values, so that setting those starts no
    // search.
    connect(&apply_, &QPushButton::clicked, this, &FitDialog::applyChosen);
    connect(&cancel_, &QPushButton::clicked, this, &FitDialog::reject);
    connect(&keepSpeed_, &QCheckBox::toggled, this, [this](bool on) {
        slowest_.setEnabled(on);
        fastest_.setEnabled(on);
        search();
    });
    // Each end keeps the other on its side, so the band is never empty.
    connect(&slowest_, &QSpinBox::valueChanged, this, [this](int value) {
        // With the band at 75 to 133, entering 150 here sets fastest_ to 150 as well. Its handler
        // runs at once, finds slowest_ already at 150 and leaves it, so the two handlers do not
        // call each other endlessly.
        if (fastest_.value() < value) fastest_.setValue(value);
        search();
    });
    connect(&fastest_, &QSpinBox::valueChanged, this, [this](int value) {
        if (slowest_.value() > value) slowest_.setValue(value);
        search();
    });
    connect(&candidates_, &QTreeWidget::itemDoubleClicked, this, &FitDialog::applyChosen);
    connect(&candidates_, &QTreeWidget::currentItemChanged, this,
            [this](const QTreeWidgetItem* item) { apply_.setEnabled(item != nullptr); });
    search();
}

// The std::jthread destructor joins but signals only its own stop token, which the worker does not
// take; fitSong watches this flag instead.
FitDialog::~FitDialog() {
    // search_, the first member to go, then waits only for the conversions under way.
    stop_ = true;
}

// Sets the flag without joining, so closing the dialog does not wait for the conversions under
// way.
void FitDialog::reject() {
    stop_ = true;
    QDialog::reject();
}

// Brings the dialog back to having no search and no result. The join blocks the dialog's thread,
// but cannot deadlock, because the worker posts its messages queued and does not wait for them to
// be handled.
void FitDialog::dropSearch() {
    // An earlier search ends with the conversions it is in; what it still
    // has to tell is dropped by its number.
    stop_ = true;
    // Not joinable before the first search or once searchEnded has joined it; join would throw
    // then.
    if (search_.joinable()) search_.join();
    // Messages the old thread posted may still wait in the event queue, and they carry the old
    // number.
    ++generation_;
    ranking_.reset();
    shown_ = 0;
    candidates_.clear();
    apply_.setEnabled(false);
}

void FitDialog::songReplaced() {
    dropSearch();
    // A new search here would search the song that has gone.
    for (QWidget* control : std::initializer_list<QWidget*>{&keepSpeed_, &slowest_, &fastest_}) {
        control->setEnabled(false);
    }
    progress_.hide();
    cancel_.setText(text(chirpomat::tr("Закрыть")));
    status_.setText(text(chirpomat::tr(
        "Песня изменилась, подобранные настройки к ней не относятся. Подберите их заново.")));
}

void FitDialog::search() {
    dropSearch();
    // Cleared only now that the old thread is joined; earlier, that thread could miss the stop and
    // run on.
    stop_ = false;
    const unsigned generation = generation_;
    cancel_.setText(text(chirpomat::tr("Отмена")));
    status_.setText(text(chirpomat::tr("Идёт подбор настроек…")));
    // Busy until the search has planned its first conversions.
    progress_.setRange(0, 0);
    progress_.show();

    FitOptions options;
    // hardware_concurrency may return 0 when the count is unknown.
    options.jobs = std::max(1U, std::thread::hardware_concurrency());
    options.speeds = speedBand();
    options.top = kShownCandidates;
    options.stop = &stop_;
    // fitSong calls this on the worker thread, so the widgets are updated through the event queue.
    options.progress = [this, generation](std::size_t done, std::size_t planned) {
        QMetaObject::invokeMethod(
            this, [this, generation, done, planned] { showProgress(generation, done, planned); },
            Qt::QueuedConnection);
    };
    search_ = std::jthread([this, generation, options = std::move(options)] {
        std::optional<FitRanking> ranking;
        QString failure;
        try {
            // When this throws, the ranking stays empty, which is how searchEnded tells a failure
            // from a result.
            ranking = fitSong(start_.song, start_.request, options);
        } catch (const std::exception& e) {
            // A song that cannot be read: said in the dialog, not a crash of the window.
            failure = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, ranking = std::move(ranking), failure]() mutable {
                searchEnded(generation, std::move(ranking), failure);
            },
            Qt::QueuedConnection);
    });
}

std::optional<SpeedBand> FitDialog::speedBand() const {
    if (!keepSpeed_.isChecked()) return std::nullopt;
    return SpeedBand{.slowest = slowest_.value(), .fastest = fastest_.value()};
}

void FitDialog::showProgress(unsigned generation, std::size_t done, std::size_t planned) {
    if (generation != generation_) return;
    // The plan can grow during a search: 40 of 50 may become 41 of 80, and the bar then falls
    // back. Taking the larger number keeps done within the range.
    progress_.setRange(0, static_cast<int>(std::max(planned, done)));
    progress_.setValue(static_cast<int>(done));
}

void FitDialog::searchEnded(unsigned generation, std::optional<FitRanking> ranking,
                            const QString& failure) {
    // A stale message let through would join the new search's thread, blocking the window, and
    // show a result for other settings.
    if (generation != generation_) return;
    // Told last, so the thread has only to return.
    search_.join();
    ranking_ = std::move(ranking);
    cancel_.setText(text(chirpomat::tr("Закрыть")));
    progress_.hide();
    if (!ranking_) {
        status_.setText(
            text(trFormat("Подобрать настройки не удалось: {}", {failure.toStdString()})));
        return;
    }
    listCandidates();
}

void FitDialog::listCandidates() {
    const FitRanking& ranking = *ranking_;
    // The number tried also counts the refused and the alike: 12 candidates, 5 alike and 3 refused
    // make 20, though at most 10 rows are listed.
    status_.setText(
        text(ranking.candidates.empty()
                 ? chirpomat::tr("Ни один вариант не удалось конвертировать.")
                 : trFormat("Испробовано вариантов: {}, отвергнуто: {}.",
                            {std::to_string(ranking.tried()), std::to_string(ranking.refused)})));

    // Rows are added in ranking order, so row i stands for candidate i; applyChosen relies on
    // this, and sorting the list would break it.
    shown_ = std::min(ranking.candidates.size(), kShownCandidates);
    for (std::size_t i = 0; i < shown_; ++i) {
        const FitCandidate& candidate = ranking.candidates[i];
        const FitOutcome& outcome = candidate.outcome;
        QStringList row;
        row.resize(columnCount);
        row[changes] = text(fitChangesText(candidate, ranking));
        row[fits] = text(outcome.fits ? chirpomat::tr("да") : chirpomat::tr("нет"));
        row[bars] = QString::number(outcome.bars);
        row[bytes] = QString::number(outcome.bytes);
        row[speed] = text(fitSpeedText(candidate, ranking));
        row[lost] = text(fitLossText(outcome));
        auto item = std::make_unique<QTreeWidgetItem>(row);
        // Whole, where the column is too narrow for them.
        item->setToolTip(changes, row[changes]);
        item->setToolTip(lost, row[lost]);
        for (const int number : {bars, bytes, speed}) {
            item->setTextAlignment(number, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The list owns its rows.
        candidates_.addTopLevelItem(item.release());
    }
    for (int column = 0; column < columnCount; ++column) candidates_.resizeColumnToContents(column);
    // Preselects the best candidate, which also enables the apply button through
    // currentItemChanged. With no rows the button stays disabled, as dropSearch left it.
    if (shown_ != 0) candidates_.setCurrentItem(candidates_.topLevelItem(0));
}

void FitDialog::applyChosen() {
    const int row = candidates_.indexOfTopLevelItem(candidates_.currentItem());
    // With no current item the index is -1. The ranking is set only after its search has been
    // joined, so no worker is running past this point.
    if (!ranking_ || row < 0 || static_cast<std::size_t>(row) >= shown_) return;
    // The dialog stays open when the callback returns false, so another candidate can be chosen.
    if (applyRequest_(ranking_->candidates[static_cast<std::size_t>(row)].request,
                      start_.songReading)) {
        accept();
    }
}

}  // namespace chirpomat::gui
