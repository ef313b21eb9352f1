#include "base/helper_team.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ekvara {

struct helper_team::crew {
    std::mutex lock;
    std::condition_variable wake;  // parked helpers: a new run, or fewer helpers wanted
    std::condition_variable done;  // the parked caller: the last helper has finished
    std::atomic<uint64_t> round{0};  // runs started
    std::atomic<int> busy{0};        // helpers still in the current run
    std::atomic<int> strength{0};    // helpers 1 .. strength serve; a helper beyond ends
    const std::function<void(int)>* body = nullptr;  // set before round advances
    int parked = 0;               // helpers waiting on `wake` (under lock)
    bool caller_parked = false;   // the caller waits on `done` (under lock)
    std::vector<pthread_t> threads;  // helper w is threads[w - 1]
    crew* next_abandoned = nullptr;
};

namespace {

// The stack of a helper. The point loops go a few calls deep and keep their signals on the
// heap; the system's default (8 MB) would only reserve address space.
constexpr std::size_t helper_stack_bytes = std::size_t{2} << 20;

// How long a helper that has finished its part, or a caller waiting for the others, watches
// for what it waits for before it parks. Waking a parked thread takes the system tens of
// microseconds a thread (a few hundred for a team of fifteen on a virtual machine), and one
// calculation runs the team several times with short serial steps between; a helper idle for
// longer parks and uses no CPU until it is called.
constexpr std::chrono::microseconds watch_time{200};

// Polls ready() for up to watch_time, giving the core to any other thread that wants it
// between polls; true once ready() holds.
template <typename condition>
bool watch_for(const condition& ready) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned k = 0;; ++k) {
        if (ready()) return true;
        if ((k & 15) == 15 && std::chrono::steady_clock::now() - start > watch_time) return ready();
        std::this_thread::yield();
    }
}

// Crews left behind in a forked process, whose helpers are not there: never joined (nothing
// would answer) and never freed (their locks may have been held at the fork), kept reachable.
std::atomic<helper_team::crew*> abandoned_crews{nullptr};

struct helper_start {
    helper_team::crew* c;
    int w;
    uint64_t seen;  // the runs started before this helper: it serves the next one
};

void serve(helper_team::crew& c, int w, uint64_t seen) {
    const auto called = [&] {
        return c.round.load(std::memory_order_acquire) != seen || w > c.strength.load(std::memory_order_acquire);
    };
    for (;;) {
        if (!watch_for(called)) {
            std::unique_lock<std::mutex> hold(c.lock);
            ++c.parked;
            c.wake.wait(hold, called);
            --c.parked;
        }
        if (w > c.strength.load(std::memory_order_acquire)) return;
        seen = c.round.load(std::memory_order_acquire);
        (*c.body)(w);
        if (c.busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> hold(c.lock);
            if (c.caller_parked) c.done.notify_one();
        }
    }
}

void* start_helper(void* arg) {
    const helper_start start = *static_cast<helper_start*>(arg);
    delete static_cast<helper_start*>(arg);
    serve(*start.c, start.w, start.seen);
    return nullptr;
}

}  // namespace

helper_team::helper_team() = default;

helper_team::~helper_team() { stop(); }

int helper_team::ensure(int helpers) {
    if (crew_ && started_in_ != getpid()) {
        crew* old = crew_.release();
        old->next_abandoned = abandoned_crews.load();
        while (!abandoned_crews.compare_exchange_weak(old->next_abandoned, old)) {
        }
    }
    if (helpers < 0) helpers = 0;
    if (!crew_) {
        if (helpers == 0) return 0;
        crew_ = std::make_unique<crew>();
        started_in_ = getpid();
    }
    crew& c = *crew_;
    const int have = static_cast<int>(c.threads.size());
    if (helpers < have) {
        c.strength.store(helpers, std::memory_order_release);
        {
            std::lock_guard<std::mutex> hold(c.lock);
            c.wake.notify_all();
        }
        for (int w = have; w > helpers; --w) pthread_join(c.threads[static_cast<std::size_t>(w - 1)], nullptr);
        c.threads.resize(static_cast<std::size_t>(helpers));
        return helpers;
    }
    if (helpers == have) return have;

    c.threads.reserve(static_cast<std::size_t>(helpers));
    c.strength.store(helpers, std::memory_order_release);
    // The helpers take no signals meant for the process (an interrupt from the keyboard is
    // the host's, on its own thread); faults stay with the thread that makes them.
    sigset_t blocked, before;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setstacksize(&attr, helper_stack_bytes);
        for (int w = have + 1; w <= helpers; ++w) {
            helper_start* start = new (std::nothrow) helper_start{&c, w, c.round.load(std::memory_order_relaxed)};
            pthread_t t;
            if (start == nullptr) break;
            if (pthread_create(&t, &attr, &start_helper, start) != 0) {
                delete start;
                break;
            }
            c.threads.push_back(t);
        }
        pthread_attr_destroy(&attr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A helper the system refused leaves the others more to do.
    c.strength.store(static_cast<int>(c.threads.size()), std::memory_order_release);
    return static_cast<int>(c.threads.size());
}

void helper_team::stop() {
    if (!crew_) return;
    ensure(0);
    crew_.reset();
}

void helper_team::run(const std::function<void(int)>& body) {
    if (!crew_ || crew_->threads.empty()) {
        body(0);
        return;
    }
    crew& c = *crew_;
    c.body = &body;
    c.busy.store(static_cast<int>(c.threads.size()), std::memory_order_relaxed);
    c.round.fetch_add(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.parked > 0) c.wake.notify_all();
    }
    body(0);
    const auto finished = [&] { return c.busy.load(std::memory_order_acquire) == 0; };
    if (watch_for(finished)) return;
    std::unique_lock<std::mutex> hold(c.lock);
    c.caller_parked = true;
    c.done.wait(hold, finished);
    c.caller_parked = false;
}

}  // namespace ekvara
