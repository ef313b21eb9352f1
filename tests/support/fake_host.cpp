/*
 * Turns literals into host arguments and runs a command through the dispatch within the test
 * process, catching host errors as text. A test sets nlhs, the clock or fail_request first, then
 * makes the call and reads the results, which the next call clears. Printed text instead gathers
 * across calls until it is taken. The matrices are column-major throughout.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <limits>
#include <new>

#include "commands/dispatch.h"
#include "support/allocation_faults.h"

namespace ekvara::testing {

arg::arg(double scalar) : rows(1), cols(1), values{scalar} {}

arg::arg(std::initializer_list<double> row) : rows(1), cols(row.size()), values(row) {
    if (row.size() == 0) rows = 0;
}

arg arg::matrix(std::size_t rows, std::size_t cols, std::vector<double> column_major) {
    arg a;
    a.rows = rows;
    a.cols = cols;
    a.values = std::move(column_major);
    // Makes the storage match the shape: missing values become zero and surplus ones are dropped.
    a.values.resize(rows * cols);
    return a;
}

arg arg::rows_of(std::initializer_list<std::initializer_list<double>> rows) {
    const std::size_t m = rows.size();
    const std::size_t n = m ? rows.begin()->size() : 0;
    std::vector<double> v(m * n, 0.0);
    std::size_t i = 0;
    for (const auto& r : rows) {
        std::size_t j = 0;
        for (double x : r) {
            // The first row sets the width; longer rows are cut and shorter ones keep zeros. In a
            // 2 x 3 matrix the last value has i = 1, j = 2 and lands at 1 + 2 * 2 = 5.
            if (j < n) v[i + j * m] = x;
            ++j;
        }
        ++i;
    }
    return matrix(m, n, std::move(v));
}

arg arg::column(std::vector<double> values) {
    // Read before the move, which empties the vector.
    const std::size_t n = values.size();
    return matrix(n, n ? 1 : 0, std::move(values));
}

arg arg::empty() { return matrix(0, 0, {}); }

arg arg::str(const std::string& text) {
    arg a;
    a.type = host_arg::kind::text;
    a.class_name = "char";
    a.rows = text.empty() ? 0 : 1;
    a.cols = text.size();
    a.text = text;
    // Going through unsigned char keeps codes above 127 positive where plain char is signed.
    for (unsigned char ch : text) a.values.push_back(ch);
    return a;
}

arg arg::cell() {
    arg a;
    a.type = host_arg::kind::other;
    a.class_name = "cell";
    a.rows = 1;
    a.cols = 1;
    return a;
}

double* fake_host::create_result(int slot, std::size_t rows, std::size_t cols) {
    // Slot 0 is kept even when nlhs is 0. Other slots not asked for go to scratch_, so the command
    // still gets storage it can write to.
    std::map<int, result_matrix>& into = (slot == 0 || slot < nlhs) ? results : scratch_;
    // Dividing avoids an overflow of rows * cols, and the refusal comes before the slot or the
    // count is touched.
    if (cols != 0 && rows > std::vector<double>().max_size() / cols) throw std::bad_alloc();
    result_matrix& m = into[slot];
    m.data.assign(rows * cols, 0.0);
    m.rows = rows;
    m.cols = cols;
    ++results_made;
    // Map entries stay in place when others are added, so this pointer survives the creation of
    // further slots, but not a second creation of the same one.
    return m.data.data();
}

double* fake_host::create_unfilled_result(int slot, std::size_t rows, std::size_t cols) {
    double* out = create_result(slot, rows, cols);
    std::fill(out, out + rows * cols, std::numeric_limits<double>::quiet_NaN());
    return out;
}

bool fake_host::call(simulator& st, std::initializer_list<arg> args) {
    return call(st, std::vector<arg>(args));
}

bool fake_host::call(simulator& st, const std::vector<arg>& args) {
    results.clear();
    results_made = 0;
    scratch_.clear();
    error.clear();
    // The views are filled before arming, so their own storage is not counted among the command's
    // requests.
    std::vector<host_arg> views(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        views[i].type = args[i].type;
        views[i].rows = args[i].rows;
        views[i].cols = args[i].cols;
        views[i].data = args[i].values.empty() ? nullptr : args[i].values.data();
        views[i].text = args[i].text;
        views[i].class_name = args[i].class_name;
    }
    command_args a{views.data(), static_cast<int>(views.size()), nlhs};
    if (fail_request != 0) arm_allocation_failure(fail_request);
    try {
        dispatch(st, *this, a);
    } catch (const host_error& e) {
        // Disarmed before the text is copied, since that copy may allocate and would otherwise be
        // counted or made to fail.
        if (fail_request != 0) requests = disarm_allocation_failure();
        error = e.what();
        results.clear();  // the host discards results of a failed call
        return false;
    } catch (...) {
        // Any other exception goes on to the test, but with the failure disarmed so that it cannot
        // strike the test's own allocations.
        if (fail_request != 0) requests = disarm_allocation_failure();
        throw;
    }
    if (fail_request != 0) requests = disarm_allocation_failure();
    return true;
}

std::string fake_host::take() {
    std::string out;
    out.swap(printed);
    return out;
}

void init_quiet(simulator& st, fake_host& h) {
    h.call(st, {5001.0, -1.0});
    h.take();
}

}  // namespace ekvara::testing
