// The per-thread cache of released signals: storage sorted into classes of powers of two of
// its capacity, records without storage apart.
#include "signal/signal_reuse.h"

#include <cstddef>

namespace ekvara {
namespace {

// Storage of 2^k to 2^(k+1) - 1 samples is in class k; signals stay below 2^28 samples.
constexpr int storage_classes = 32;
constexpr int per_class = 32;
constexpr int kept_records = 32;
// The bytes of samples a thread keeps at most: a point's growing sums and element signals.
// More would gain little and leave larger holes in the allocator once the loop ends.
constexpr std::size_t kept_bytes_limit = std::size_t{256} << 10;

struct kept_storage {
    signal* s;
    std::size_t capacity;  // of s->data, in samples
};

// Fixed arrays, so that keeping a signal never asks for memory (a release runs in
// destructors). Constant-initialised: a thread that opens no scope pays only its 17 kB of
// thread storage.
struct signal_cache {
    bool open;
    std::size_t bytes;  // of the storage kept
    int counts[storage_classes];
    kept_storage storage[storage_classes][per_class];
    int record_count;
    signal* records[kept_records];
};

thread_local signal_cache cache;

int class_of(std::size_t samples) { return 63 - __builtin_clzll(static_cast<unsigned long long>(samples)); }

std::unique_ptr<signal> take_storage(int k, int slot) {
    kept_storage* row = cache.storage[k];
    std::unique_ptr<signal> s(row[slot].s);
    cache.bytes -= row[slot].capacity * sizeof(double);
    row[slot] = row[--cache.counts[k]];
    return s;
}

}  // namespace

signal_reuse::signal_reuse() : opened_(!cache.open) { cache.open = true; }

signal_reuse::~signal_reuse() {
    for (int k = 0; k < storage_classes; ++k) {
        for (int i = 0; i < cache.counts[k]; ++i) delete cache.storage[k][i].s;
        cache.counts[k] = 0;
    }
    for (int i = 0; i < cache.record_count; ++i) delete cache.records[i];
    cache.record_count = 0;
    cache.bytes = 0;
    if (opened_) cache.open = false;
}

std::unique_ptr<signal> reused_signal(int64_t n, bool with_samples) {
    if (!cache.open) return nullptr;
    if (!with_samples) {
        if (cache.record_count == 0) return nullptr;
        return std::unique_ptr<signal>(cache.records[--cache.record_count]);
    }
    const std::size_t want = static_cast<std::size_t>(n);
    const int k = class_of(want);
    // The latest released storage of n's own class that holds n samples (its memory is the
    // most likely still in the processor's cache), else the latest of the next class (below 4 n).
    for (int i = cache.counts[k]; i-- > 0;)
        if (cache.storage[k][i].capacity >= want) return take_storage(k, i);
    if (k + 1 < storage_classes && cache.counts[k + 1] > 0) return take_storage(k + 1, cache.counts[k + 1] - 1);
    return nullptr;
}

void keep_released(std::unique_ptr<signal>& s) noexcept {
    if (!cache.open) return;
    s->owner = nullptr;  // a kept signal is in no accounting
    const std::size_t capacity = s->data.capacity();
    if (capacity == 0) {
        if (cache.record_count < kept_records) cache.records[cache.record_count++] = s.release();
        return;
    }
    const int k = class_of(capacity);
    const std::size_t bytes = capacity * sizeof(double);
    if (k >= storage_classes || cache.counts[k] == per_class || cache.bytes + bytes > kept_bytes_limit) return;
    cache.storage[k][cache.counts[k]++] = {s.release(), capacity};
    cache.bytes += bytes;
}

}  // namespace ekvara
