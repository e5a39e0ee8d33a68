#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTreeWidget>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "app/application.h"
#include "fit/fit_search.h"

namespace chirpomat::gui {

// Takes the settings the person chose to apply, and the song reading they
// were found for, into the main window; false when the window refused them.
using ApplyRequest =
    std::function<bool(const ConversionRequest& request, std::uint64_t songReading)>;

// Searches for better settings for the open song and lists the best it
// found, for the person to apply one. The search runs on a thread of its
// own, so the window goes on drawing and answering; Cancel closes the dialog
// at once and the search, told to stop, ends with the conversions it is in.
// Keeping the song's speed, or no longer, or another band of speeds,
// searches again.
class FitDialog final : public QDialog {
    Q_OBJECT

public:
    // Starts the search from `start`; Apply hands the chosen candidate's
    // settings to `apply`.
    FitDialog(FitStart start, ApplyRequest apply, QWidget* parent);
    // Stops the search and waits for the conversions it is in.
    ~FitDialog() override;
    FitDialog(const FitDialog&) = delete;
    FitDialog& operator=(const FitDialog&) = delete;

    // Whether the search's thread has not ended yet.
    bool searching() const { return search_.joinable(); }
    // What the search found, once it has ended; none before or when it failed.
    const std::optional<FitRanking>& ranking() const { return ranking_; }
    // The window's song reading the search searched.
    std::uint64_t songReading() const { return start_.songReading; }

    // Another song is in the window now: stops the search, drops what it
    // found and says so; nothing can be applied or searched again here.
    void songReplaced();

    // Cancel, the window's close button and Escape: stops the search and closes.
    void reject() override;

private:
    // Stops a search still running and forgets what the last one found.
    void dropSearch();
    // Stops a search still running and searches anew, as the switches say.
    void search();
    // The speeds the controls ask the search to keep to; none: any speed.
    std::optional<SpeedBand> speedBand() const;
    // Each runs on the dialog's thread, told by the search `generation`
    // numbers; what an earlier search tells is no longer shown.
    void showProgress(unsigned generation, std::size_t done, std::size_t planned);
    void searchEnded(unsigned generation, std::optional<FitRanking> ranking,
                     const QString& failure);

    void listCandidates();
    // Applies the candidate of the chosen row and closes, unless the window
    // refused it.
    void applyChosen();

    const FitStart start_;  // what every search starts from
    ApplyRequest applyRequest_;
    unsigned generation_ = 0;            // the number of the latest search
    std::optional<FitRanking> ranking_;  // what the latest search found, once it ended
    std::size_t shown_ = 0;              // candidates the list shows, the best first
    // Set by Cancel, a new search or the dialog's end; the search reads it
    // before each conversion.
    std::atomic<bool> stop_{false};

    // Before the widgets it places, so it outlives them.
    QGridLayout layout_{this};
    // The speed controls' row within it; gone before it, it leaves it as it goes.
    QHBoxLayout speedRow_;
    QLabel status_{this};
    QProgressBar progress_{this};
    QCheckBox keepSpeed_{this};  // the search keeps to the band of speeds below
    QSpinBox slowest_{this};     // the band's slowest speed, percent of the song's own
    QSpinBox fastest_{this};     // the band's fastest speed, percent of the song's own
    QTreeWidget candidates_{this};
    QPushButton apply_{this};
    QPushButton cancel_{this};
    // Last, so it is there once everything it calls back into is.
    std::jthread search_;
};

}  // namespace chirpomat::gui
