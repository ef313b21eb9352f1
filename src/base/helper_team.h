// Helper threads kept between calculations. Starting a thread costs a fresh stack, its page
// faults and a place in the allocator; a calculation of a few milliseconds on fifteen cores
// paid that for every helper at every call. The team is started by the first calculation that
// needs it and serves every later one; after a run its helpers watch for the next for a
// moment (a calculation runs the team several times), then park on a condition variable and
// use no CPU until called. Its destructor ends and joins them.
#pragma once

#include <functional>
#include <memory>
#include <sys/types.h>

namespace ekvara {

class helper_team {
  public:
    helper_team();
    ~helper_team();
    helper_team(const helper_team&) = delete;
    helper_team& operator=(const helper_team&) = delete;

    // Makes the team `helpers` strong: starts the missing helpers (as many as the system grants;
    // a refused one leaves the team smaller, and the next call tries again) and ends those
    // beyond. Returns the helpers the team has. Throws std::bad_alloc, the team as it was, when
    // its own records cannot be had. In a process forked from the one the helpers were started
    // in, they are not there: the old team is left as it is, never joined, and a new one made.
    int ensure(int helpers);

    // Ends and joins every helper.
    void stop();

    // Runs body(w) on the calling thread (w = 0) and on every helper (w = 1 .. helpers) at once
    // and returns when all have returned. body must not throw; one run at a time.
    void run(const std::function<void(int)>& body);

    struct crew;  // what the helpers share (defined with them)

  private:
    std::unique_ptr<crew> crew_;
    pid_t started_in_ = 0;  // the process the crew's helpers run in
};

}  // namespace ekvara
