#pragma once

#include <emscripten/val.h>

#include "song_session.h"

namespace chirpomat::web {

// The settings' boxes the page has, each {id, kind}: the id its control's,
// its caption's key and its field in the choices; the kind "text", "range",
// "switch" or "choice".
emscripten::val settingBoxes();

// The choices the page sends, as kConversionSettings names them: each box
// under its setting's page id, a choice as its index; then the step and the
// instruments.
PageChoices choicesOf(const emscripten::val& object);
// The page's choices for `choices`, as choicesOf reads them.
emscripten::val objectOf(const PageChoices& choices);

}  // namespace chirpomat::web
