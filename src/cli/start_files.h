#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_request.h"
#include "instruments/template_library.h"
#include "settings/set_txt_file.h"

namespace chirpomat::cli {

// What the window reads as it starts: set.txt's budget and directives, and
// the names in templates.txt. A file that is not there is the first run.
struct StartFiles {
    Settings settings{std::to_string(kDefaultBudget), false};  // set.txt, or its defaults
    std::vector<std::string> templateNames;                    // templates.txt's names
};

// Reads set.txt and templates.txt. A file that cannot be read leaves the
// defaults in place and the command goes on, so it only earns a warning on
// `err`: the first one, as the window reports it.
StartFiles readStartFiles(const TemplateLibrary& templates, std::ostream& err);

// Without --budget the budget is the one set.txt keeps, which the person may
// not remember typing; the Error thrown for a malformed one says where it came from.
void checkSavedBudget(std::string_view budget);

}  // namespace chirpomat::cli
