#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chirpomat::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What a usage error prints: CLI11's own layout, with its pointer to --help
// taken from the catalogue, so that it is translated like ours.
std::string usageMessage(std::string_view what);

// Tells `err` what was wrong with the command line and where to read how it
// goes; returns the exit status of a usage error.
int usageFailure(std::string_view what, std::ostream& err);

// A malformed command line found after CLI11 has read it; it ends the
// command with the usage status.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Says what stopped a step, and where: the label is one pattern around the
// reason, so a translation may put the reason wherever its language wants.
using FailureLabel = std::function<std::string(std::string_view reason)>;

std::string reasonAlone(std::string_view reason);

std::string warning(std::string_view reason);

// Runs `step`; what stops it goes to `err` as `label` tells. Returns whether
// the step went through.
bool attempt(const std::function<void()>& step, const FailureLabel& label, std::ostream& err);

}  // namespace chirpomat::cli
