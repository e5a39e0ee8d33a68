#pragma once

#include "app/application.h"

namespace chirpomat::test {

// The window's model with what a test looks at or sets besides the window's
// own commands: its conversion state, the instrument in the editor, where
// Convert writes, whether an unsaved set.txt only warns, and how the last
// pass ran.
class TestedApplication : public Application {
public:
    using Application::Application;

    using Application::editedInstrument;
    using Application::editInstrument;
    using Application::lastExtent;
    using Application::lastPass;
    using Application::setOutputFile;
    using Application::setSettingsWarning;
    using Application::state;
};

}  // namespace chirpomat::test
