#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chirpomat::cli {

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
