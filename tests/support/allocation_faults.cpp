// Replaces the global operator new and delete. Requests go to malloc and free; a request fails
// by throwing std::bad_alloc, as the library's own operator new does when malloc has nothing.
// The counters are atomic because the field loops allocate on their worker threads too.
#include "support/allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace ekvara::testing {
namespace {

std::atomic<bool> armed{false};
std::atomic<long> requests{0};
std::atomic<long> fail_at{0};
// Set by the armed failure and by the large-request failure alike, but not by the size limit.
std::atomic<bool> happened{false};
std::atomic<std::size_t> size_limit{0};
std::atomic<std::size_t> large_bytes{0};
std::atomic<long> large_requests{0};
std::atomic<long> large_fail_at{0};

// Returns null for a refused request and leaves it to the caller to throw or not. The three checks
// run in order, so a request stopped by the size limit or failed as a large one is not counted in
// `requests`.
void* request(std::size_t n) {
    const std::size_t limit = size_limit.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) return nullptr;
    const std::size_t large = large_bytes.load(std::memory_order_relaxed);
    // fetch_add gives each thread its own number, so exactly one request sees k, even when several
    // threads allocate at once.
    if (large != 0 && n > large && large_requests.fetch_add(1) + 1 == large_fail_at.load(std::memory_order_relaxed)) {
        happened = true;
        return nullptr;
    }
    if (armed.load(std::memory_order_relaxed)) {
        const long k = requests.fetch_add(1) + 1;
        if (k == fail_at.load(std::memory_order_relaxed)) {
            happened = true;
            return nullptr;
        }
    }
    // malloc(0) may return null, which request_or_throw would take for exhausted memory, so an
    // empty request asks for one byte.
    return std::malloc(n ? n : 1);
}

void* request_or_throw(std::size_t n) {
    if (void* p = request(n)) return p;
    throw std::bad_alloc();
}

}  // namespace

// The switch goes on last, once the count, the flag and the target are in place.
void arm_allocation_failure(long n) {
    requests = 0;
    happened = false;
    fail_at = n;
    armed = true;
}

// `happened` is left as it is, so it can still be asked for after disarming, until the next arming
// resets it.
long disarm_allocation_failure() {
    armed = false;
    return requests.load();
}

bool allocation_failure_happened() { return happened.load(); }

void limit_allocation_size(std::size_t bytes) { size_limit = bytes; }

void fail_large_request(std::size_t bytes, long k) {
    // Zero switches the size check off while the count and k change; the real threshold is stored
    // last and switches it on again.
    large_bytes = 0;
    large_requests = 0;
    large_fail_at = k;
    happened = false;
    large_bytes = bytes;
}

}  // namespace ekvara::testing

void* operator new(std::size_t n) { return ekvara::testing::request_or_throw(n); }
void* operator new[](std::size_t n) { return ekvara::testing::request_or_throw(n); }
// The nothrow forms report a failure as null, since an exception leaving a noexcept function would
// end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return ekvara::testing::request(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ekvara::testing::request(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
