// Allocation, release and byte accounting of signals.
#include "signal/signal.h"

#include <cstdint>
#include <limits>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "base/host.h"
#include "base/messages.h"
#include "base/print.h"
#include "signal/allocation_failure.h"
#include "signal/signal_reuse.h"

namespace ekvara {
namespace {

// A signal is accounted as 8 bytes a sample plus 28 for the record. The largest signal is the
// one whose accounted size still fits the 32-bit byte count of a single signal.
constexpr int64_t max_signal_samples = (std::numeric_limits<int32_t>::max() - 28) / 8;

int64_t accounted_bytes(int64_t n) { return 8 * n + 28; }

// The accounted size of a request of any size, for the failure report: saturates instead of
// overflowing for requests no machine could satisfy.
long long reported_bytes(int64_t n) {
    constexpr int64_t top = (std::numeric_limits<int64_t>::max() - 28) / 8;
    return static_cast<long long>(n > top ? std::numeric_limits<int64_t>::max() : accounted_bytes(n));
}

}  // namespace

bool storable_samples(int64_t n) { return n >= 1 && n <= max_signal_samples; }

void signal_allocation_failed(const sim_state& st, int64_t n, bool record) {
    host_printf(st, record ? "FATAL ERROR: Not possible to allocate storage for signal\n"
                           : "FATAL ERROR: Not possible to allocate data storage for signal\n");
    host_printf(st, "             Allocate signal %d, bytes=%lld (%lld samples)\n", st.signal_count,
                reported_bytes(n), static_cast<long long>(n));
    host_printf(st, "             Total number of bytes reserved is %lld\n",
                static_cast<long long>(st.bytes_in_use));
    throw host_error(msg::no_signal_storage);
}

void signal_release::operator()(signal* s) const {
    std::unique_ptr<signal> owned(s);
    sim_state* st = s->owner;
    // A detached signal (one travelling between threads) is freed rather than kept.
    if (st == nullptr) return;
    st->bytes_in_use -= s->bytes;
    // A release runs in destructors too, also while a failed command unwinds: a debug line that
    // cannot be printed for want of memory is dropped rather than thrown from there.
    if (st->debug) {
        try {
            host_printf(*st, "Free signal %d, bytes=%lld, total number of bytes is %lld\n", s->serial,
                        static_cast<long long>(s->bytes), static_cast<long long>(st->bytes_in_use));
        } catch (...) {
        }
    }
    keep_released(owned);
}

namespace {

signal_ptr make_signal(sim_state& st, int64_t n, int64_t start, bool with_samples) {
    if (st.debug) {
        host_printf(st, "Allocate signal %lld samples", static_cast<long long>(n));
        host_printf(st, ", Signal starts at sample %lld \n", static_cast<long long>(start));
    }
    if (start < std::numeric_limits<int32_t>::min() || start > std::numeric_limits<int32_t>::max())
        throw host_error(msg::index_out_of_range);
    // Storage for no samples cannot be had, and a size whose accounting does not fit the
    // 32-bit byte count of one signal is refused rather than attempted.
    if (!storable_samples(n)) signal_allocation_failed(st, n, false);

    signal_ptr s;
    try {
        s.reset(reused_signal(n, with_samples).release());
        if (!s) {
            s.reset(new signal);
            if (with_samples) s->data = std::vector<double>(static_cast<std::size_t>(n));
        } else if (with_samples) {
            s->data.clear();  // zero-filled again within its capacity, no request
            s->data.resize(static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        const bool record = !s;
        s.reset();
        signal_allocation_failed(st, n, record);
    }
    s->n = static_cast<int32_t>(n);
    s->start = static_cast<int32_t>(start);
    s->fs = st.fs;
    s->bytes = accounted_bytes(n);
    s->owner = &st;
    st.bytes_in_use += s->bytes;
    s->serial = st.signal_count;
    // The serial count wraps like the 32-bit counter it is instead of overflowing.
    st.signal_count = static_cast<int32_t>(static_cast<uint32_t>(st.signal_count) + 1u);
    if (st.debug) {
        host_printf(st, "Allocate signal %d, bytes=%lld (%lld samples), total number of bytes is %lld\n",
                    s->serial, static_cast<long long>(s->bytes), static_cast<long long>(n),
                    static_cast<long long>(st.bytes_in_use));
        host_printf(st, "Signal starts at %e \n", static_cast<double>(start) / st.fs);
    }
    return s;
}

}  // namespace

signal_ptr new_signal(sim_state& st, int64_t n, int64_t start) { return make_signal(st, n, start, true); }

signal_ptr new_signal_record(sim_state& st, int64_t n, int64_t start) {
    return make_signal(st, n, start, false);
}

void trim_storage(signal& s) {
    if (s.data.capacity() <= static_cast<std::size_t>(s.n)) return;
    s.data.resize(static_cast<std::size_t>(s.n));
    s.data.shrink_to_fit();
}

void return_released_storage() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void give_back_pages(signal& s) { give_back_pages(s.data.data(), s.data.size()); }

void give_back_pages(double* p, std::size_t count) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t end = begin + count * sizeof(double);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = end & ~(page - 1);
    // Only pages of the samples themselves: the allocator's records lie outside them.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)p;
    (void)count;
#endif
}

void detach_signal(signal_ptr& s) {
    if (!s || s->owner == nullptr) return;
    s->owner->bytes_in_use -= s->bytes;
    s->owner = nullptr;
}

void adopt_signal(sim_state& to, signal_ptr& s) {
    if (!s) return;
    if (s->owner != nullptr) s->owner->bytes_in_use -= s->bytes;
    s->owner = &to;
    to.bytes_in_use += s->bytes;
    s->serial = to.signal_count;
    to.signal_count = static_cast<int32_t>(static_cast<uint32_t>(to.signal_count) + 1u);
}

}  // namespace ekvara
