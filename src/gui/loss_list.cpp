#include "gui/loss_list.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

#include "base/translation.h"

namespace chirpomat::gui {
namespace {

// Where an item lies, kept in its data: the kept bar, and the pitch of a lost line.
constexpr int kBarRole = Qt::UserRole;
constexpr int kPitchRole = Qt::UserRole + 1;
// A bar's number in the song, from 1.
constexpr int kSongBarRole = Qt::UserRole + 2;

QString reasonText(LossReason reason) {
    switch (reason) {
        case LossReason::noFreeVoice:
            return QString::fromUtf8(chirpomat::tr("нет свободного голоса"));
        case LossReason::takenOver:
            return QString::fromUtf8(chirpomat::tr("голос занят другой нотой"));
        case LossReason::belowVelocity:
            return QString::fromUtf8(chirpomat::tr("тише порога"));
        case LossReason::instrumentOff:
            return QString::fromUtf8(chirpomat::tr("инструмент выключен"));
        case LossReason::outOfRange:
            return QString::fromUtf8(chirpomat::tr("вне диапазона"));
        case LossReason::alreadySounding:
            return QString::fromUtf8(chirpomat::tr("нота уже звучит"));
        case LossReason::afterCut:
            return QString::fromUtf8(chirpomat::tr("после обрезки"));
    }
    return {};
}

// "64 (E4)": MIDI's number and its name, with middle C as C4.
QString noteText(int note) {
    static constexpr std::array<const char*, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
    return QStringLiteral("%1 (%2%3)")
        .arg(note)
        .arg(QString::fromLatin1(kNames[static_cast<std::size_t>(note % 12)]))
        .arg(note / 12 - 1);
}

// "1 нота", "3 ноты", "5 нот", "21 нота".
QString notesText(std::int64_t count) {
    return QString::fromStdString(trCount("{} нота", "{} ноты", "{} нот", count));
}

QString lineText(const LostNote& lost) {
    return QString::fromStdString(
        trFormat("стр. {}, кан. {}, нота {}, инстр. {}: {}",
                 {std::to_string(lost.place.row), std::to_string(lost.channel),
                  noteText(lost.note).toStdString(), std::to_string(lost.instrument),
                  reasonText(lost.reason).toStdString()}));
}

}  // namespace

LossList::LossList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ResultLosses"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // A line too long for the column scrolls instead of losing its reason.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](const QTreeWidgetItem* item) { choose(item); });
    // Clicking the current entry again brings it back after scrolling away.
    connect(this, &QTreeWidget::itemClicked, this,
            [this](const QTreeWidgetItem* item) { choose(item); });
}

void LossList::showLosses(const LossRecord& losses, std::optional<std::int32_t> cutBar) {
    {
        // Filling it is not choosing.
        const QSignalBlocker quiet(this);
        clear();
    }
    // The record lists in song order, so each bar's lines follow each other.
    std::vector<std::unique_ptr<QTreeWidgetItem>> entries;
    for (const LostNote& lost : losses.lost()) {
        if (entries.empty() || entries.back()->data(0, kSongBarRole).toInt() != lost.place.bar) {
            auto bar = std::make_unique<QTreeWidgetItem>();
            bar->setData(0, kSongBarRole, lost.place.bar);
            bar->setData(0, kBarRole, lost.place.keptBar);
            entries.push_back(std::move(bar));
        }
        auto line = std::make_unique<QTreeWidgetItem>(QStringList{lineText(lost)});
        line->setToolTip(0, line->text(0));
        line->setData(0, kBarRole, lost.place.keptBar);
        line->setData(0, kPitchRole, lost.pitch);
        entries.back()->addChild(line.release());
    }
    for (const auto& bar : entries) {
        bar->setText(0, QString::fromStdString(trFormat(
                            "Такт {}: {}", {std::to_string(bar->data(0, kSongBarRole).toInt()),
                                            std::to_string(bar->childCount())})));
    }
    const std::int64_t afterCut = losses.count(LossReason::afterCut);
    if (afterCut > 0) {
        auto cut = std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(
            trFormat("после обрезки: {}", {notesText(afterCut).toStdString()}))});
        if (cutBar) cut->setData(0, kBarRole, *cutBar);
        entries.push_back(std::move(cut));
    }
    if (entries.empty()) {
        auto nothing = std::make_unique<QTreeWidgetItem>(
            QStringList{QString::fromUtf8(chirpomat::tr("Ничего не потеряно"))});
        nothing->setFlags(Qt::NoItemFlags);
        entries.push_back(std::move(nothing));
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (auto& entry : entries) items.push_back(entry.release());
    const QSignalBlocker quiet(this);
    addTopLevelItems(items);
}

void LossList::choose(const QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QVariant keptBar = item->data(0, kBarRole);
    if (!keptBar.isValid()) return;
    const QVariant pitch = item->data(0, kPitchRole);
    if (pitch.isValid()) {
        emit noteChosen(keptBar.toInt(), pitch.toInt());
    } else {
        emit barChosen(keptBar.toInt());
    }
}

}  // namespace chirpomat::gui
