// The page's editor: what the core says of the voice lines typed, before any
// conversion, so the page can warn as the command line's --voices does.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "song_session.h"

namespace chirpomat::web {
namespace {

emscripten::val editorWarningsOf(int index, const std::string& text) {
    emscripten::val warnings = emscripten::val::array();
    for (const std::string& warning : editorWarningTexts(index, text)) {
        warnings.call<void>("push", warning);
    }
    return warnings;
}

}  // namespace
}  // namespace chirpomat::web

EMSCRIPTEN_BINDINGS(chirpomat_editor) {
    emscripten::function("editorWarnings", &chirpomat::web::editorWarningsOf);
}
