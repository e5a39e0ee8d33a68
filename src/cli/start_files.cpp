/*
 * Loads the settings and template names a command starts from, tolerating files that are missing
 * or unreadable. Each file is read on its own, so a failure in one does not prevent reading the
 * other. The budget stays text here and is parsed by checkSavedBudget only when a caller needs it.
 */
#include "start_files.h"

#include <exception>
#include <filesystem>

#include "base/errors.h"
#include "base/translation.h"
#include "command_steps.h"
#include "settings/program_files.h"

namespace chirpomat::cli {
namespace {

bool isMissing(const std::filesystem::path& path) {
    std::error_code ec;
    // A failed check does not count as missing, so the file is still read and the failure can be
    // reported.
    return !std::filesystem::exists(path, ec) && !ec;
}

}  // namespace

StartFiles readStartFiles(const TemplateLibrary& templates, std::ostream& err) {
    StartFiles start;
    std::exception_ptr firstError;
    if (!isMissing(kSettingsFile)) {
        try {
            // Read into a local first, so a throw leaves both defaults untouched.
            const Settings s = readSettings(kSettingsFile);
            start.settings.budgetText = s.budgetText;
            start.settings.dbDirectives = s.dbDirectives;
        } catch (const Error&) {
            firstError = std::current_exception();
        }
    }
    if (!isMissing(kTemplatesFile)) {
        try {
            start.templateNames = templates.names();
        } catch (const Error&) {
            // An earlier set.txt error is kept, and this one is then dropped.
            if (!firstError) firstError = std::current_exception();
        }
    }
    attempt(
        [&] {
            if (firstError) std::rethrow_exception(firstError);
        },
        warning, err);
    return start;
}

void checkSavedBudget(std::string_view budget) {
    try {
        parseInteger(budget);
    } catch (const ConvertError& e) {
        throw Error(trFormat("{}: the memory budget {}", {kSettingsFile, e.what()}));
    }
}

}  // namespace chirpomat::cli
