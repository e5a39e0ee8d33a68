#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <optional>

#include "state/loss_record.h"

namespace chirpomat::gui {

// The notes a conversion lost, one branch per bar of the song with a line per
// lost voice line, and the notes the budget's cut left out as one line.
// Choosing an entry tells where in the picture it lies.
class LossList final : public QTreeWidget {
    Q_OBJECT

public:
    // Empty until losses are shown.
    explicit LossList(QWidget* parent = nullptr);

    // Lists `losses`; `cutBar` is the kept bar (from 0) the budget cut the song at, if it did.
    void showLosses(const LossRecord& losses, std::optional<std::int32_t> cutBar);

signals:
    // A bar's branch, or the line of the notes after the cut, was chosen.
    void barChosen(int keptBar);
    // A lost voice line was chosen: it lies in kept bar `keptBar` at `pitch`.
    void noteChosen(int keptBar, int pitch);

private:
    // Says where `item` lies, if it lies anywhere.
    void choose(const QTreeWidgetItem* item);
};

}  // namespace chirpomat::gui
