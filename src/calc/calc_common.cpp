// Checks and result layout shared by the calculation commands.
#include "calc/calc_common.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/args.h"
#include "base/messages.h"
#include "calc/parallel_points.h"

namespace ekvara {

void check_medium(const sim_state& st) {
    const bool c_ok = std::isfinite(st.c) && st.c > 0.0;
    const bool fs_ok = std::isfinite(st.fs) && st.fs > 0.0;
    if (!c_ok || !fs_ok) throw host_error(msg::bad_c_or_fs);
}

std::vector<point3> read_points(const command_args& a, int i) {
    const matrix_view m = matrix_arg(a, i);
    if (m.cols < 3) throw host_error(msg::points_need_three_columns);
    std::vector<point3> points(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) {
        const point3 p{m(r, 0), m(r, 1), m(r, 2)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw host_error(msg::points_not_finite);
        points[r] = p;
    }
    return points;
}

namespace {

// A column of at least this many samples (32 kB) holds enough whole pages of its own to give
// them back to the system by themselves.
constexpr std::size_t long_column_samples = 4096;

// Column `col` of `rows` rows: zeros, the samples of s from row s.start - s_min on, zeros.
void fill_column(double* col, std::size_t rows, const signal* s, int64_t s_min) {
    if (s == nullptr) {
        std::fill(col, col + rows, 0.0);
        return;
    }
    const std::size_t first = static_cast<std::size_t>(s->start - s_min);
    const std::size_t end = first + static_cast<std::size_t>(s->n);
    std::fill(col, col + first, 0.0);
    std::copy(s->data.begin(), s->data.begin() + s->n, col + first);
    std::fill(col + end, col + rows, 0.0);
}

// Asks the system to back the whole 2 MB stretches of a fresh result with large pages. The
// result's memory is new to the process at every call (the allocator maps a block this size
// afresh), and each of its 4 kB pages costs a fault, with locks of the process's memory map,
// when a thread first writes it: 15,500 faults for a 63 MB result, which on many threads
// queue for each other. A large page is one fault per 2 MB. The advice concerns only this
// block and ends with it; where the system has no large pages, or keeps them for no one, it
// changes nothing.
void advise_large_pages(double* out, std::size_t values) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(out);
    const std::uintptr_t end = begin + values * sizeof(double);
    const std::uintptr_t first = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t last = end & ~(large - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)out;
    (void)values;
#endif
}

}  // namespace

std::unique_ptr<direct_field_result> direct_field_result::open(sim_state& st, std::size_t columns, signal_span axis) {
    sample_axis rows;
    if (axis.n > 0) rows.widen(axis.start, axis.n);
    std::unique_ptr<direct_field_result> r(new direct_field_result);
    r->rows_ = rows.rows();
    r->s_min_ = rows.first();
    r->any_ = rows.any();
    r->fs_first_ = st.fs;
    try {
        r->out_ = st.io->create_unfilled_result(0, r->rows_, columns);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    advise_large_pages(r->out_, r->rows_ * columns);
    r->bytes_.assign(columns, 0);
    return r;
}

std::unique_ptr<direct_field_result> direct_field_result::open(sim_state& st, const std::vector<signal_span>& spans) {
    sample_axis axis;
    for (const signal_span& s : spans)
        if (s.n > 0) axis.widen(s.start, s.n);
    std::unique_ptr<direct_field_result> r = open(st, spans.size(), axis.span());
    if (r) r->spans_ = spans;
    return r;
}

direct_field_result::~direct_field_result() {
    if (held_in_ != nullptr) held_in_->bytes_in_use -= held_;
}

bool direct_field_result::write(std::size_t j, const signal* s) {
    bool fits = false;
    if (!spans_.empty()) {
        const signal_span& want = spans_[j];
        fits = s == nullptr ? want.n == 0 : (s->start == want.start && s->n == want.n);
    } else {
        // Rows 0 .. rows_ - 2 hold samples; the last is the zero row beyond the latest end.
        fits = s == nullptr || (any_ && s->start >= s_min_ &&
                                static_cast<int64_t>(s->start) + s->n <= s_min_ + static_cast<int64_t>(rows_) - 1);
    }
    if (!fits) return false;
    fill_column(out_ + j * rows_, rows_, s, s_min_);
    bytes_[j] = s != nullptr ? s->bytes : 0;
    if (j == 0 && s != nullptr) fs_first_ = s->fs;
    return true;
}

namespace {
constexpr std::uintptr_t stretch_bytes = std::uintptr_t{2} << 20;
}  // namespace

std::size_t direct_field_result::stretches() const {
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(out_);
    const std::uintptr_t end = begin + rows_ * bytes_.size() * sizeof(double);
    const std::uintptr_t first = begin & ~(stretch_bytes - 1);
    return static_cast<std::size_t>((end - first + stretch_bytes - 1) / stretch_bytes);
}

std::size_t direct_field_result::last_stretch_of(std::size_t j) const {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(out_) & ~(stretch_bytes - 1);
    const std::uintptr_t last_row = reinterpret_cast<std::uintptr_t>(out_ + (j + 1) * rows_ - 1);
    return static_cast<std::size_t>((last_row - first) / stretch_bytes);
}

void direct_field_result::prepare_stretch(std::size_t b) {
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(out_);
    const std::uintptr_t end = begin + rows_ * bytes_.size() * sizeof(double);
    const std::uintptr_t first = begin & ~(stretch_bytes - 1);
    const std::uintptr_t from = std::max(begin, first + b * stretch_bytes);
    const std::uintptr_t to = std::min(end, first + (b + 1) * stretch_bytes);
    constexpr std::uintptr_t page = 4096;
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t whole_from = (from + page - 1) & ~(page - 1);
    const std::uintptr_t whole_to = to & ~(page - 1);
    if (whole_to > whole_from &&
        madvise(reinterpret_cast<void*>(whole_from), whole_to - whole_from, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Every sample is written later: a zero in each page now changes nothing.
    for (std::uintptr_t p = from; p < to; p += page) *reinterpret_cast<double*>(p) = 0.0;
}

void direct_field_result::hold(sim_state& st, std::size_t end) {
    int64_t bytes = 0;
    for (std::size_t j = 0; j < end; ++j) bytes += bytes_[j];
    held_in_ = &st;
    held_ += bytes;
    st.bytes_in_use += bytes;
}

void direct_field_result::write_held(sim_state& st, std::size_t j, signal_ptr s) {
    if (!write(j, s.get())) throw host_error(msg::index_out_of_range);
    if (held_in_ == nullptr) held_in_ = &st;
    held_ += bytes_[j];
    st.bytes_in_use += bytes_[j];
    s.reset();
}

void direct_field_result::finish(sim_state& st) {
    double* t0 = st.io->create_result(1, 1, 1);
    t0[0] = any_ ? static_cast<double>(s_min_) / fs_first_ : 0.0;
    if (held_in_ != nullptr) held_in_->bytes_in_use -= held_;
    held_ = 0;
}

void write_field_result(sim_state& st, std::vector<signal_ptr>& columns, double fs_first,
                        point_workers* team, const std::vector<int>* makers) {
    sample_axis axis;
    double held = 0.0;  // samples of the short columns waiting (see below)
    for (const signal_ptr& s : columns) {
        if (!s) continue;
        axis.widen(s->start, s->n);
        if (s->data.size() < long_column_samples) held += s->n;
    }
    const bool any = axis.any();
    const int64_t s_min = axis.first();
    const std::size_t rows = axis.rows();
    const int64_t count = static_cast<int64_t>(columns.size());

    // The columns are written in blocks of about 2 MB, what one page table of the kernel
    // maps: a fresh page of the result is mapped under its table's lock, so threads writing
    // neighbouring columns at once would queue for the same lock.
    const std::size_t column_bytes = rows * sizeof(double);
    const int64_t per_block = static_cast<int64_t>(std::max<std::size_t>(1, (std::size_t{2} << 20) / column_bytes));
    const int64_t blocks = (count + per_block - 1) / per_block;
    double* out = st.io->create_unfilled_result(0, rows, columns.size());
    advise_large_pages(out, rows * columns.size());
    const auto write_block = [&](int64_t b) {
        const int64_t end = std::min(count, (b + 1) * per_block);
        for (int64_t j = b * per_block; j < end; ++j) {
            signal_ptr& s = columns[static_cast<std::size_t>(j)];
            fill_column(out + static_cast<std::size_t>(j) * rows, rows, s.get(), s_min);
            if (s && s->data.size() >= long_column_samples) give_back_pages(*s);
        }
    };

    // The result's pages fill up as the columns are written, while the memory of the columns
    // released meanwhile stays with the process. A long column's pages go back to the system
    // as soon as it is written, by the thread that wrote it. Short ones hold few whole pages of
    // their own (their freed blocks merge into larger ones only once they are released): where
    // they are more than a tenth of the result, their memory goes back to the system once half
    // of the columns are written, so that a call holds little more than its result; below
    // that, it is kept for the next call. (Giving memory back costs every thread of the
    // process a flush of its address translations, so the short columns' is given back once,
    // between two loops.)
    const bool give_back = held > 0.1 * static_cast<double>(rows) * static_cast<double>(count);
    const int64_t half = give_back ? blocks / 2 : blocks;
    // The columns written are released by the threads that made them, each into its own part
    // of the allocator: a thread releasing storage that another thread allocated takes that
    // thread's allocator lock, and one thread releasing them all would be a serial tail. The
    // columns in an accounting (the plain loop's, after a failure part-way) are released on
    // this thread, in column order.
    const auto write_blocks = [&](int64_t from, int64_t to) {
        if (team != nullptr && to - from > 1)
            for_each_point(*team, to - from, [&](int, int64_t b) { write_block(from + b); });
        else
            for (int64_t b = from; b < to; ++b) write_block(b);
        const int64_t begin = from * per_block;
        const int64_t end = std::min(count, to * per_block);
        if (team != nullptr && makers != nullptr)
            team->run([&](int w) {
                for (int64_t j = begin; j < end; ++j) {
                    if ((*makers)[static_cast<std::size_t>(j)] != w) continue;
                    signal_ptr& s = columns[static_cast<std::size_t>(j)];
                    if (s && s->owner == nullptr) s.reset();
                }
            });
        for (int64_t j = begin; j < end; ++j) columns[static_cast<std::size_t>(j)].reset();
    };

    write_blocks(0, half);
    if (give_back) {
        return_released_storage();
        write_blocks(half, blocks);
    }
    double* t0 = st.io->create_result(1, 1, 1);
    t0[0] = any ? static_cast<double>(s_min) / fs_first : 0.0;
}

}  // namespace ekvara
