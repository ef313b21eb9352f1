/*
 * Heap-sorts parallel arrays by a precomputed key, then exchanges two entries to give the visiting
 * order. Every exchange moves point, amplitude and key together, so an index means the same
 * scatterer in all three arrays throughout the sort.
 */
#include "calc/scatterer_order.h"

#include <cstddef>
#include <utility>

namespace ekvara {
namespace {

double squared_distance(const point3& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

struct scatterer_arrays {
    std::vector<point3>& points;
    std::vector<double>& amplitudes;
    std::vector<double>& keys;

    void exchange(std::size_t i, std::size_t j) {
        std::swap(points[i], points[j]);
        std::swap(amplitudes[i], amplitudes[j]);
        std::swap(keys[i], keys[j]);
    }
};

// Restores the max-heap below `root` within the first `size` entries.
void sift_down(scatterer_arrays& s, std::size_t root, std::size_t size) {
    for (;;) {
        std::size_t largest = root;
        const std::size_t left = 2 * root + 1;
        const std::size_t right = left + 1;
        // Children at or beyond `size` are ignored, which keeps the already sorted tail out of the
        // heap.
        if (left < size && s.keys[left] > s.keys[largest]) largest = left;
        if (right < size && s.keys[right] > s.keys[largest]) largest = right;
        if (largest == root) return;
        s.exchange(root, largest);
        root = largest;
    }
}

}  // namespace

void sort_by_distance(std::vector<point3>& points, std::vector<double>& amplitudes) {
    const std::size_t m = points.size();
    std::vector<double> keys(m);
    for (std::size_t i = 0; i < m; ++i) keys[i] = squared_distance(points[i]);
    scatterer_arrays s{points, amplitudes, keys};

    // Starts at the last parent; testing before decrementing lets the unsigned index handle 0 and
    // stop: m = 5 sifts 1, then 0.
    for (std::size_t root = m / 2; root-- > 0;) sift_down(s, root, m);
    for (std::size_t end = m; end > 1; --end) {
        // The root holds the largest remaining key, so slot end - 1 is final after this.
        s.exchange(0, end - 1);
        sift_down(s, 0, end - 1);
    }
}

void order_scatterers(std::vector<point3>& points, std::vector<double>& amplitudes) {
    if (points.size() <= 10) return;
    sort_by_distance(points, amplitudes);
    // Eleven sorted entries 0, 1, ..., 10 become 0, 10, 2, ..., 9, 1.
    std::swap(points[1], points.back());
    std::swap(amplitudes[1], amplitudes.back());
}

}  // namespace ekvara
