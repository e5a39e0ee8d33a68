#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion_request.h"
#include "conversion/conversion_settings.h"

namespace chirpomat {

// A song's conversion settings come in layers, each over the one before:
// the defaults, then set.txt's budget and directives, then the song's
// settings file, then what the person types. The boxes of the window and the
// page hold the layers as they stand; the command line's options are typed
// over the request the lower layers make.

// The defaults with set.txt's budget (as typed) and directives over them.
SettingBoxes savedStartBoxes(std::string_view budgetText, bool dbDirectives);

// The request the boxes show, a box that holds no number read as its
// default: what a song's settings file is read over.
ConversionRequest shownRequest(const SettingBoxes& boxes);

// Shows `request` (a settings file read over shownRequest(boxes), or a
// setting the search found) in the boxes. A box keeps its text as typed
// ("+2", "007") unless the request holds another number; the budget is shown
// only `withBudget`, as set.txt keeps one that counts only when a settings
// file gives none.
void showInBoxes(SettingBoxes& boxes, const ConversionRequest& request, bool withBudget);

// The request the boxes ask for with `stepText` the step chosen, for a song
// of `division` ticks a quarter note, read in the order the original read
// its boxes so that the first bad one is the one reported. A box that holds
// no number throws ConvertError; a start bar below 0, or a step no bar can
// hold, throws Error. The instruments are left at their defaults.
ConversionRequest requestFromBoxes(const SettingBoxes& boxes, std::string_view stepText,
                                   std::int32_t division);

// The box requestFromBoxes stops at, and why, in a message that names it by
// its caption ("Транспонирование: '12abc' is not a valid integer value"), so
// a front end can point the person at it.
struct RefusedBox {
    std::string_view pageId;  // the setting's pageId: "step" for the step
    std::string message;      // what went wrong, headed by the box's caption
};

// The box requestFromBoxes(boxes, stepText, division) refuses; none when it
// reads them all.
std::optional<RefusedBox> refusedBox(const SettingBoxes& boxes, std::string_view stepText,
                                     std::int32_t division);

}  // namespace chirpomat
