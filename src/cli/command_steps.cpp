/*
 * Gives commands one way to report failure: attempt turns an exception into a labelled message and
 * false, so the caller decides whether to go on.
 */
#include "command_steps.h"

#include <new>

#include "base/translation.h"
#include "cli_prompts.h"

namespace chirpomat::cli {

std::string usageMessage(std::string_view what) {
    return std::string(what) + '\n' + tr("Run with --help for more information.") + '\n';
}

int usageFailure(std::string_view what, std::ostream& err) {
    err << usageMessage(what);
    return kExitUsage;
}

std::string reasonAlone(std::string_view reason) { return std::string(reason); }

std::string warning(std::string_view reason) { return trFormat("warning: {}", {reason}); }

bool attempt(const std::function<void()>& step, const FailureLabel& label, std::ostream& err) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must stay first to give this
        // translated text instead of what().
        err << label(tr("Out of memory")) << '\n';
    } catch (const std::exception& e) {
        err << label(toTerminalLines(e.what())) << '\n';
    }
    // Exceptions not derived from std::exception pass through to the caller.
    return false;
}

}  // namespace chirpomat::cli
