#include "gui/loss_list.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QVariant>
#include <memory>
#include <vector>

#include "report/loss_list_text.h"

namespace chirpomat::gui {
namespace {

// Where an item lies, kept in its data: the kept bar, and the pitch of a lost line.
constexpr int kBarRole = Qt::UserRole;
constexpr int kPitchRole = Qt::UserRole + 1;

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
    std::vector<std::unique_ptr<QTreeWidgetItem>> entries;
    for (const LossListEntry& entry : lossListEntries(losses, cutBar)) {
        auto item =
            std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(entry.title)});
        if (entry.keptBar) item->setData(0, kBarRole, *entry.keptBar);
        if (entry.kind == LossListKind::nothingLost) item->setFlags(Qt::NoItemFlags);
        for (const LossListLine& lost : entry.lines) {
            auto line =
                std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(lost.text)});
            line->setToolTip(0, line->text(0));
            line->setData(0, kBarRole, lost.keptBar);
            line->setData(0, kPitchRole, lost.pitch);
            item->addChild(line.release());
        }
        entries.push_back(std::move(item));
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
