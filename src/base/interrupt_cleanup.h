#pragma once

#include <signal.h>

#include <thread>

namespace chirpomat {

// While it lives, SIGINT, SIGTERM and SIGHUP end the process only after the
// temporary files of unfinished writes are gone; the process then dies of the
// signal itself, so a shell sees an interrupted command. It must be made in
// main() before any other thread exists: the signals are blocked in the
// calling thread, and so in every thread started later, and one thread of its
// own takes them. A signal ignored at start (nohup) stays ignored. Both the
// command line and the window make one, as both write files. The blocked
// signals outlive an exec, so a process that replaces itself with another
// program must do so before making one.
class InterruptCleanup {
public:
    InterruptCleanup();
    // Stops watching; a signal that came meanwhile then acts as usual.
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    void watch() const;

    sigset_t watched_{};
    sigset_t previousMask_{};
    int signals_ = -1;  // the watched signals, as a signalfd
    int stop_ = -1;     // an eventfd written to end the watch
    std::thread watcher_;
};

}  // namespace chirpomat
