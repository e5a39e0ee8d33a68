#include "base/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace chirpomat {
namespace {

void tell(const std::function<void(std::size_t)>& listener, std::size_t job) {
    if (listener) listener(job);
}

void runHere(std::size_t count, const std::function<void(std::size_t)>& job,
             const JobProgress& progress) {
    for (std::size_t i = 0; i < count; ++i) {
        job(i);
        tell(progress.ended, i);
        tell(progress.inOrder, i);
    }
}

// What the workers and the calling thread share, under `mutex`.
class JobQueue {
public:
    JobQueue(std::size_t count, const std::function<void(std::size_t)>& job)
        : count_(count), job_(job), done_(count, false) {}

    // A worker's whole life: jobs in turn until none is left or the run stops.
    void work() {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(mutex_);
                if (stopped_ || next_ == count_) return;
                i = next_++;
            }
            std::exception_ptr error;
            try {
                job_(i);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                ++settled_;
                if (!error) {
                    ended_.push_back(i);
                } else {
                    stopped_ = true;
                    // The first job's failure is the one a run one by one would have met.
                    if (i < failedJob_) {
                        failedJob_ = i;
                        failure_ = error;
                    }
                }
            }
            changed_.notify_all();
        }
    }

    // Hands on the jobs as they end until all are handed on, or rethrows
    // the first failure once nothing runs any more.
    void follow(const JobProgress& progress) {
        std::size_t handedOn = 0;
        std::unique_lock lock(mutex_);
        while (handedOn < count_) {
            changed_.wait(lock, [&] { return !ended_.empty() || (failure_ && settled_ == next_); });
            const std::vector<std::size_t> ended = std::exchange(ended_, {});
            const bool allSettled = settled_ == next_;
            const std::exception_ptr failure = failure_;
            lock.unlock();
            for (const std::size_t i : ended) {
                done_[i] = true;
                tell(progress.ended, i);
            }
            while (handedOn < count_ && done_[handedOn]) tell(progress.inOrder, handedOn++);
            if (failure && allSettled) std::rethrow_exception(failure);
            lock.lock();
        }
    }

    // Lets no further job start.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }

private:
    const std::size_t count_;
    const std::function<void(std::size_t)>& job_;
    std::vector<bool> done_;  // the calling thread's alone

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;     // the job to start next
    std::size_t settled_ = 0;  // jobs that ended, well or not
    bool stopped_ = false;
    std::vector<std::size_t> ended_;  // ended well since the calling thread last looked
    std::size_t failedJob_ = static_cast<std::size_t>(-1);
    std::exception_ptr failure_;
};

// Stops the queue when the calling thread leaves, by an exception too, so
// the workers, joined after it, finish the job they have and start no other.
class StopOnLeaving {
public:
    explicit StopOnLeaving(JobQueue& queue) : queue_(queue) {}
    ~StopOnLeaving() { queue_.stop(); }
    StopOnLeaving(const StopOnLeaving&) = delete;
    StopOnLeaving& operator=(const StopOnLeaving&) = delete;

private:
    JobQueue& queue_;
};

// A thread joined when it goes out of scope, as std::jthread would be; the
// standard library the web page is built with has no std::jthread.
class JoiningThread {
public:
    explicit JoiningThread(std::thread thread) : thread_(std::move(thread)) {}
    ~JoiningThread() {
        if (thread_.joinable()) thread_.join();
    }
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&&) = delete;
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

private:
    std::thread thread_;
};

}  // namespace

void runOrderedJobs(std::size_t count, unsigned threads,
                    const std::function<void(std::size_t)>& job, const JobProgress& progress) {
    const std::size_t wanted = std::min<std::size_t>(threads, count);
    if (wanted <= 1) {
        runHere(count, job, progress);
        return;
    }
    JobQueue queue(count, job);
    std::vector<JoiningThread> workers;
    const StopOnLeaving stop(queue);
    workers.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            workers.emplace_back(std::thread([&queue] { queue.work(); }));
        } catch (const std::system_error&) {
            // Fewer threads only make the run slower; with none, it runs here.
            break;
        }
    }
    if (workers.empty()) {
        runHere(count, job, progress);
        return;
    }
    queue.follow(progress);
}

}  // namespace chirpomat
