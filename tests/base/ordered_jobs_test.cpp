/*
 * Runs small sets of jobs through runOrderedJobs and checks which thread calls the listeners, in
 * what order, and how a failure ends the run. Jobs may end in any order, but `inOrder` hears of
 * them by rising index, while `ended` hears of them as they finish. Jobs can run on several
 * threads at once, so what they share is atomic or under a mutex; the listeners are called on the
 * calling thread and fill plain vectors. Either listener may be left null.
 */
#include "base/ordered_jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace chirpomat {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// A run whose jobs end in the reverse of their order: each job but the last
// waits until the job after it has ended.
class ReverseEndingJobs {
public:
    // The flags start out false. The vector gets its full size here because atomics can be neither
    // copied nor moved, so it could not grow later.
    explicit ReverseEndingJobs(std::size_t count) : ended_(count) {}

    // Polls the next job's flag before setting its own; the last job has no next one and ends at
    // once. With 4 jobs the flags are set in the order 3, 2, 1, 0. Each job needs a thread of its
    // own: with fewer, the waiting jobs could hold all the threads and the last would never start.
    void run(std::size_t i) {
        if (i + 1 < ended_.size()) {
            while (!ended_[i + 1].load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ended_[i] = true;
    }

private:
    std::vector<std::atomic<bool>> ended_;
};

TEST(OrderedJobs, HandsResultsOnInTheJobsOrderWhateverOrderTheyEndIn) {
    // As many threads as jobs, so every job runs at once and they can end backwards.
    constexpr std::size_t kJobs = 4;
    ReverseEndingJobs jobs(kJobs);
    const auto caller = std::this_thread::get_id();
    std::vector<std::size_t> ended, inOrder;
    // Once false it stays false, so a single call on another thread is enough to fail the check at
    // the end.
    bool onCaller = true;
    runOrderedJobs(kJobs, kJobs, [&](std::size_t i) { jobs.run(i); },
                   {.ended =
                        [&](std::size_t i) {
                            onCaller = onCaller && std::this_thread::get_id() == caller;
                            ended.push_back(i);
                        },
                    .inOrder =
                        [&](std::size_t i) {
                            onCaller = onCaller && std::this_thread::get_id() == caller;
                            inOrder.push_back(i);
                        }});
    EXPECT_THAT(ended, ElementsAre(3, 2, 1, 0));
    // Job 0 ends last, so the results of jobs 3, 2 and 1 must be held back until it is done.
    EXPECT_THAT(inOrder, ElementsAre(0, 1, 2, 3));
    EXPECT_TRUE(onCaller);
}

TEST(OrderedJobs, RunsEveryJobOnceOnFewerThreadsThanJobs) {
    constexpr std::size_t kJobs = 50;
    std::mutex mutex;
    std::vector<std::size_t> ran;
    std::atomic<int> running = 0, mostAtOnce = 0;
    std::vector<std::size_t> inOrder;
    runOrderedJobs(kJobs, 3,
                   [&](std::size_t i) {
                       // The count includes this job, so it is the number running at this moment.
                       const int now = ++running;
                       int most = mostAtOnce.load();
                       // Raises the shared maximum without a lock. A failed exchange reloads
                       // `most` with the current value, and the loop ends once that is no less
                       // than `now`.
                       while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
                       }
                       // Keeps the job running long enough for others to overlap it; otherwise the
                       // maximum could stay at 1 and prove little.
                       std::this_thread::sleep_for(std::chrono::microseconds(200));
                       {
                           // Jobs push from several threads, so `ran` needs the lock. `inOrder`
                           // needs none, as it is filled on the calling thread.
                           const std::lock_guard lock(mutex);
                           ran.push_back(i);
                       }
                       --running;
                   },
                   {.ended = nullptr, .inOrder = [&](std::size_t i) { inOrder.push_back(i); }});
    std::vector<std::size_t> all(kJobs);
    for (std::size_t i = 0; i < kJobs; ++i) all[i] = i;
    EXPECT_THAT(ran, UnorderedElementsAreArray(all));
    EXPECT_EQ(inOrder, all);
    // Only an upper bound is checked, since how many jobs really overlap depends on the scheduler.
    EXPECT_LE(mostAtOnce.load(), 3);
}

TEST(OrderedJobs, OneThreadRunsTheJobsOneAfterAnotherOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::vector<std::string> events;
    bool onCaller = true;
    // With one thread a job's two listeners are called before the next job starts, so the events
    // form one fixed sequence. The jobs run on the calling thread too, so `events` needs no lock.
    runOrderedJobs(
        3, 1,
        [&](std::size_t i) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            events.push_back("run " + std::to_string(i));
        },
        {.ended = [&](std::size_t i) { events.push_back("ended " + std::to_string(i)); },
         .inOrder = [&](std::size_t i) { events.push_back("in order " + std::to_string(i)); }});
    EXPECT_THAT(events, ElementsAre("run 0", "ended 0", "in order 0", "run 1", "ended 1",
                                    "in order 1", "run 2", "ended 2", "in order 2"));
    EXPECT_TRUE(onCaller);
}

// With a count of 0 neither the job nor the listener is called, even though four threads are
// allowed.
TEST(OrderedJobs, NoJobsIsNothingToDo) {
    bool called = false;
    runOrderedJobs(0, 4, [&](std::size_t) { called = true; },
                   {.ended = [&](std::size_t) { called = true; }, .inOrder = nullptr});
    EXPECT_FALSE(called);
}

// A job that throws, on one thread and on several.
class FailingJobTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(FailingJobTest, StopsTheRunAfterHandingOnTheJobsBeforeIt) {
    constexpr std::size_t kJobs = 40;
    constexpr std::size_t kFailing = 5;
    std::atomic<std::size_t> started = 0;
    std::vector<std::size_t> inOrder;
    try {
        runOrderedJobs(kJobs, GetParam(),
                       [&](std::size_t i) {
                           ++started;
                           if (i == kFailing) throw std::runtime_error("job 5 failed");
                           // Job 5 throws without sleeping, so on three threads it can fail while
                           // jobs 3 and 4 are still running. Their results must be handed on all
                           // the same.
                           std::this_thread::sleep_for(std::chrono::milliseconds(2));
                       },
                       {.ended = nullptr, .inOrder = [&](std::size_t i) { inOrder.push_back(i); }});
        FAIL() << "the failure did not come out";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "job 5 failed");
    }
    EXPECT_THAT(inOrder, ElementsAre(0, 1, 2, 3, 4));
    // Only the jobs already running when it failed may have started after it.
    EXPECT_LE(started.load(), kFailing + GetParam());
}

TEST_P(FailingJobTest, TheFirstFailingJobIsTheOneReported) {
    // Job 1 fails only after job 2 has failed, so the later job's failure is met first.
    std::atomic<bool> laterFailed = false;
    try {
        runOrderedJobs(3, GetParam(),
                       [&](std::size_t i) {
                           if (i == 2) {
                               laterFailed = true;
                               throw std::runtime_error("job 2");
                           }
                           if (i == 1) {
                               // On one thread job 2 cannot start before job 1 is over, so waiting
                               // for it would never end; the wait is skipped there.
                               while (GetParam() > 1 && !laterFailed.load())
                                   std::this_thread::yield();
                               throw std::runtime_error("job 1");
                           }
                       },
                       {});
        FAIL() << "the failure did not come out";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "job 1");
    }
}

// Three threads let jobs 1 and 2 of the test above run side by side, which its wait depends on.
INSTANTIATE_TEST_SUITE_P(Threads, FailingJobTest, ::testing::Values(1U, 3U));

// An exception from a listener reaches the caller just as a job's does. `running` must be 0 by
// then: the jobs hold references to this test's locals, so none may outlive the call. Fewer than
// 200 starts shows that the remaining jobs were dropped.
TEST(OrderedJobs, AFailingListenerStopsTheRunAndWaitsForTheRunningJobs) {
    std::atomic<int> running = 0;
    std::atomic<std::size_t> started = 0;
    EXPECT_THROW(runOrderedJobs(200, 2,
                                [&](std::size_t) {
                                    ++started;
                                    ++running;
                                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                    --running;
                                },
                                {.ended = nullptr,
                                 .inOrder =
                                     [&](std::size_t i) {
                                         if (i == 0) throw std::logic_error("listener");
                                     }}),
                 std::logic_error);
    EXPECT_EQ(running.load(), 0);
    EXPECT_LT(started.load(), 200U);
}

}  // namespace
}  // namespace chirpomat
