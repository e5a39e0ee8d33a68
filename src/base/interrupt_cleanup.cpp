#include "base/interrupt_cleanup.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <system_error>

#include "base/temp_files.h"

namespace chirpomat {
namespace {

constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP};

bool ignoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Removes the temporary files, then lets `signal` end the process with its
// default action. The registry stays locked, so no thread can make a new
// temporary file between the removal and the end.
[[noreturn]] void endAs(int signal) {
    const auto frozen = TemporaryFiles::instance().removeAll();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Only reached if the signal somehow did not end the process.
    ::_exit(128 + signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
    ::sigemptyset(&watched_);
    for (const int signal : kInterrupts) {
        if (!ignoredAtStart(signal)) ::sigaddset(&watched_, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
    signals_ = ::signalfd(-1, &watched_, SFD_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ >= 0 && stop_ >= 0) {
        try {
            watcher_ = std::thread([this] { watch(); });
            return;
        } catch (const std::system_error&) {
        }
    }
    // Without a watcher the signals act as they always did; the files are
    // then left behind, but the process can still be interrupted.
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

InterruptCleanup::~InterruptCleanup() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        // Writing to an eventfd fails only when its counter would overflow,
        // which a single write cannot make happen.
        [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
        watcher_.join();
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    if (signals_ >= 0) ::close(signals_);
    if (stop_ >= 0) ::close(stop_);
}

void InterruptCleanup::watch() const {
    std::array<pollfd, 2> sources{pollfd{signals_, POLLIN, 0}, pollfd{stop_, POLLIN, 0}};
    for (;;) {
        if (::poll(sources.data(), sources.size(), -1) < 0) continue;
        if (sources[1].revents != 0) return;
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) == sizeof info) {
            endAs(static_cast<int>(info.ssi_signo));
        }
    }
}

}  // namespace chirpomat
