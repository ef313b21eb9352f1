// What every calculation command shares: checks of the medium and of the points, and the
// result layout on a common sample axis.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/host.h"
#include "base/point3.h"
#include "base/sim_state.h"
#include "signal/signal.h"

namespace ekvara {

// "Error: Speed of sound and sampling frequency must be positive and finite" otherwise.
void check_medium(const sim_state& st);

// Argument i as M points (rows of an M x 3 matrix, columns x, y, z). Fewer than 3 columns or
// non-finite coordinates end the command with their errors.
std::vector<point3> read_points(const command_args& a, int i);

struct point_workers;

// The common sample axis of columns: from the earliest start to the latest end, one zero row
// beyond the latest end; with no signal at all one zero row from sample 0.
struct sample_axis {
    int64_t s_min = std::numeric_limits<int64_t>::max();
    int64_t e_max = std::numeric_limits<int64_t>::min();

    void widen(int64_t start, int64_t n) {
        s_min = std::min<int64_t>(s_min, start);
        e_max = std::max<int64_t>(e_max, start + n);
    }
    bool any() const { return e_max != std::numeric_limits<int64_t>::min(); }
    int64_t first() const { return any() ? s_min : 0; }
    std::size_t rows() const { return any() ? static_cast<std::size_t>(e_max - s_min + 1) : 1; }
    // From the earliest start to the latest end (n = 0: no signal).
    signal_span span() const { return any() ? signal_span{s_min, e_max - s_min} : signal_span{}; }
};

// Result 0: (e_max - s_min + 1) x columns.size(), column j holding columns[j] from row
// start_j - s_min on (absent columns are zero and take no part in s_min, e_max; with no
// signal at all one zero row and start time 0). Result 1: 1 x 1, s_min / fs_first.
// The signals are released once their columns are written: on the calling thread, in column
// order, except that with `makers` (the team member that made each column) a detached column
// is released by the thread of the member that made it. With a team, the columns are written
// (zeros included) by the team's threads, each column by one thread, and the result storage is
// not zero-filled first.
void write_field_result(sim_state& st, std::vector<signal_ptr>& columns, double fs_first,
                        point_workers* team = nullptr, const std::vector<int>* makers = nullptr);

// The field result of write_field_result written straight from the columns as they are made,
// where every column's span is known before it is made (a convolution's span follows from its
// operands'): result 0 is made first for the predicted spans, and each column, zeros
// included, is written by the thread that made it, which releases it at once. So the columns
// are never held all together beside the result, and every page of the result is first
// touched by a thread of the loop.
class direct_field_result {
  public:
    // Result 0 for columns of the given spans (n = 0: absent, a zero column). Null where the
    // host cannot give that much storage: the caller then holds its columns and writes them
    // with write_field_result, which ends the command where it always has.
    static std::unique_ptr<direct_field_result> open(sim_state& st, const std::vector<signal_span>& spans);
    // The same for `columns` columns whose spans are not known one by one but lie within
    // `axis` (from the earliest start to the latest end over all of them; n = 0: none has
    // samples): each column written must then lie within it.
    static std::unique_ptr<direct_field_result> open(sim_state& st, std::size_t columns, signal_span axis);
    ~direct_field_result();
    direct_field_result(const direct_field_result&) = delete;
    direct_field_result& operator=(const direct_field_result&) = delete;

    // Writes column j from s (absent: zeros) and notes its accounted bytes, on any thread,
    // each column once. A signal whose span is not the one predicted for j (or not within the
    // axis) would not fit its place: nothing is written and false is returned.
    bool write(std::size_t j, const signal* s);

    // Where a loop on other states hands over to the plain loop at `end`: the columns written
    // before it count in st's bytes in use, as they would if st held them, until the result is
    // finished or abandoned.
    void hold(sim_state& st, std::size_t end);

    // The plain loop's column j, made in st (which hold() charges): written and released;
    // st's bytes in use keep counting it as held. A span not the predicted one ends the
    // command with the field-calculation index error.
    void write_held(sim_state& st, std::size_t j, signal_ptr s);

    // The result's storage in stretches of 2 MB, each made resident by one thread before the
    // columns are written: the system clears a fresh page when it is first touched, and
    // threads writing neighbouring columns as they finish them would queue for the same page.
    std::size_t stretches() const;
    void prepare_stretch(std::size_t b);
    // The stretch that holds the last row of column j.
    std::size_t last_stretch_of(std::size_t j) const;

    // Result 1 (the time of the first row) and the end of the held accounting.
    void finish(sim_state& st);

  private:
    direct_field_result() = default;
    std::vector<signal_span> spans_;  // predicted for each column; empty: within the axis
    std::vector<int64_t> bytes_;  // accounted bytes of each column written
    double* out_ = nullptr;
    std::size_t rows_ = 0;
    int64_t s_min_ = 0;
    bool any_ = false;
    double fs_first_ = 0.0;    // fs of column 0, the time axis of the first row
    sim_state* held_in_ = nullptr;
    int64_t held_ = 0;         // bytes added to held_in_'s accounting
};

}  // namespace ekvara
