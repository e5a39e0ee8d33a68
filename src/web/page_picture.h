#pragma once

#include <emscripten/val.h>

#include "picture/song_picture.h"

namespace chirpomat::web {

// `picture` as the page's canvas replays it (web/picture.js): its scene at
// the scale of a picture file, the legend measured with the page's
// `measure(text, family, size)`, as flat arrays, with the names of the
// numbers they hold.
emscripten::val pictureScene(const SongPicture& picture, const emscripten::val& measure);

}  // namespace chirpomat::web
