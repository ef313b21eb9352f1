// Reuse of released signals on the thread that released them, while a calculation runs there.
//
// A field point makes and releases a few hundred signals (element responses, growing sums,
// transforms). With fifteen threads doing so at once, the allocator's locks and the trimming
// and regrowing of its per-thread arenas at every call cost more than a tenth of the process's
// time. While a reuse scope is open on a thread, a signal released there (from an accounting:
// the debug line and the bytes are settled first, as always) keeps its record and storage in
// a small cache of that thread, bounded in bytes, and the next signal made there of a size the
// storage holds takes it instead of asking the allocator. The scope's end frees what is kept,
// so that nothing is held between commands and nothing outlives its thread.
#pragma once

#include <cstdint>
#include <memory>

#include "signal/signal.h"

namespace ekvara {

// Opens the calling thread's cache of released signals unless one is open already. Its end
// frees what the cache keeps, and closes the cache if this scope opened it: a team member's
// scope inside a command's leaves nothing kept once its loop is done.
class signal_reuse {
  public:
    signal_reuse();
    ~signal_reuse();
    signal_reuse(const signal_reuse&) = delete;
    signal_reuse& operator=(const signal_reuse&) = delete;

  private:
    bool opened_;
};

// A kept record for a new signal of n samples, from the calling thread's open cache: with
// storage for at least n samples (its size and contents as they were), or, without
// `with_samples`, one with no storage. Null when none fits or no cache is open.
std::unique_ptr<signal> reused_signal(int64_t n, bool with_samples);

// Keeps s in the calling thread's open cache if it has room; s is left as it was otherwise.
void keep_released(std::unique_ptr<signal>& s) noexcept;

}  // namespace ekvara
