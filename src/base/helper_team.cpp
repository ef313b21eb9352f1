#include "base/helper_team.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace ekvara {

struct helper_team::crew {
    std::mutex lock;
    std::condition_variable wake;  // a new run, or fewer helpers wanted
    std::condition_variable done;  // the last helper of a run has finished
    const std::function<void(int)>* body = nullptr;
    uint64_t round = 0;  // runs started
    int busy = 0;        // helpers still in the current run
    int strength = 0;    // helpers 1 .. strength serve; a helper beyond ends
    std::vector<pthread_t> threads;  // helper w is threads[w - 1]
    crew* next_abandoned = nullptr;
};

namespace {

// The stack of a helper. The point loops go a few calls deep and keep their signals on the
// heap; the system's default (8 MB) would only reserve address space.
constexpr std::size_t helper_stack_bytes = std::size_t{2} << 20;

// Crews left behind in a forked process, whose helpers are not there: never joined (nothing
// would answer) and never freed (their locks may have been held at the fork), kept reachable.
std::atomic<helper_team::crew*> abandoned_crews{nullptr};

struct helper_start {
    helper_team::crew* c;
    int w;
    uint64_t seen;  // the runs started before this helper: it serves the next one
};

void serve(helper_team::crew& c, int w, uint64_t seen) {
    for (;;) {
        const std::function<void(int)>* body;
        {
            std::unique_lock<std::mutex> hold(c.lock);
            c.wake.wait(hold, [&] { return w > c.strength || c.round != seen; });
            if (w > c.strength) return;
            seen = c.round;
            body = c.body;
        }
        (*body)(w);
        bool last;
        {
            std::lock_guard<std::mutex> hold(c.lock);
            last = --c.busy == 0;
        }
        if (last) c.done.notify_one();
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
        {
            std::lock_guard<std::mutex> hold(c.lock);
            c.strength = helpers;
        }
        c.wake.notify_all();
        for (int w = have; w > helpers; --w) pthread_join(c.threads[static_cast<std::size_t>(w - 1)], nullptr);
        c.threads.resize(static_cast<std::size_t>(helpers));
        return helpers;
    }
    if (helpers == have) return have;

    c.threads.reserve(static_cast<std::size_t>(helpers));
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.strength = helpers;
    }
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
            helper_start* start = new (std::nothrow) helper_start{&c, w, c.round};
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
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.strength = static_cast<int>(c.threads.size());
    }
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
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.body = &body;
        c.busy = static_cast<int>(c.threads.size());
        ++c.round;
    }
    c.wake.notify_all();
    body(0);
    std::unique_lock<std::mutex> hold(c.lock);
    c.done.wait(hold, [&] { return c.busy == 0; });
    c.body = nullptr;
}

}  // namespace ekvara
