#pragma once

#include <chrono>

namespace chirpomat {

// How a save is told from a song still being written, for the window and
// watch alike.

// How long the files must stay quiet before a change counts: longer than the
// pauses between the writes of one save, shorter than a person's next save.
inline constexpr std::chrono::milliseconds kSaveSettle{200};
// How soon a song that changed but cannot be read yet is tried again: a
// program that pauses longer than kSaveSettle between its writes may still
// be writing it.
inline constexpr std::chrono::milliseconds kUnreadableRetry{250};
// How long a song that cannot be read must stay as it is, tried again all
// the while, before its error is told: an editor writing it in steps is done
// well within this.
inline constexpr std::chrono::milliseconds kUnreadablePatience{2000};

}  // namespace chirpomat
