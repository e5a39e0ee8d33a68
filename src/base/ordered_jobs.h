#pragma once

#include <cstddef>
#include <functional>

namespace chirpomat {

// What the calling thread hears of the jobs runOrderedJobs() runs.
struct JobProgress {
    // Each job that ended well, as soon as it has: in the order they end.
    std::function<void(std::size_t job)> ended;
    // Each job that ended well, once every job before it has been handed on:
    // in the order of the jobs, so their results can be shown as if they had
    // run one after another.
    std::function<void(std::size_t job)> inOrder;
};

// Runs job(0) to job(count - 1), starting them in that order, on at most
// `threads` threads at once (one: on the calling thread alone). `progress` is
// only ever called on the calling thread, between jobs' ends, so it needs no
// lock of its own. A job that throws stops the run: no further job starts,
// the running ones are waited for, the jobs before it are handed on, and its
// exception comes out of runOrderedJobs. An exception from `progress` ends
// the run the same way.
void runOrderedJobs(std::size_t count, unsigned threads,
                    const std::function<void(std::size_t job)>& job, const JobProgress& progress);

}  // namespace chirpomat
