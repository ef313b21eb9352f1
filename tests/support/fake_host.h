// The unit tests' host: arguments from literals, results in vectors, every printed text and
// every error recorded, and a clock the test drives.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "aperture/simulator.h"
#include "base/host.h"

namespace ekvara::testing {

// A host argument built by a test: a numeric matrix, a text, or a container (cell/struct).
struct arg {
    host_arg::kind type = host_arg::kind::numeric;
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> values;  // column-major
    std::string text;
    std::string class_name = "double";  // as host_arg::class_name

    arg(double scalar);  // NOLINT: literals read as scalars
    arg(std::initializer_list<double> row);  // a 1 x n row vector
    static arg matrix(std::size_t rows, std::size_t cols, std::vector<double> column_major);
    // rows given row by row, as one writes them: {{1, 2, 3}, {4, 5, 6}}
    static arg rows_of(std::initializer_list<std::initializer_list<double>> rows);
    static arg column(std::vector<double> values);  // n x 1
    static arg empty();                              // 0 x 0 double
    static arg str(const std::string& text);         // a char row vector
    static arg cell();                               // a container the core cannot read

  private:
    arg() = default;
};

struct result_matrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;  // column-major
    double operator()(std::size_t r, std::size_t c) const { return data[r + c * rows]; }
};

class fake_host : public host {
  public:
    void print(const std::string& text) override { printed += text; }
    void flush() override { ++flushes; }
    void eval(const std::string& script) override { evaluated.push_back(script); printed += "<eval:" + script + ">"; }
    // Each reading returns `clock`, then advances it by `clock_step` (0: a still clock), so
    // that a single call can see time pass.
    long long clock_seconds() override {
        const long long now = clock;
        clock += clock_step;
        return now;
    }
    double* create_result(int slot, std::size_t rows, std::size_t cols) override;
    // Unfilled storage holds NaN, so that a value the command forgets to write shows.
    double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) override;

    std::string printed;                 // everything printed, in order
    std::vector<std::string> evaluated;  // scripts handed to the host
    long long clock = 1000;              // seconds; tests advance it
    long long clock_step = 0;            // seconds added after every reading
    int flushes = 0;                     // times the printed text was flushed
    int nlhs = 2;                        // result slots the next call asks for
    std::map<int, result_matrix> results;  // results of the last call, by slot
    int results_made = 0;                  // by the last call, also when it failed (not those refused)
    std::string error;                     // error text of the last call, empty if none
    // When non-zero, the n-th storage request the next calls make inside the dispatch fails
    // (see allocation_faults.h); requests counts those they made.
    long fail_request = 0;
    long requests = 0;

    // Runs one call through the dispatch. Returns true on success; on failure `error` holds
    // the text. Clears `results` and `error` (not `printed`) first.
    bool call(simulator& st, std::initializer_list<arg> args);
    bool call(simulator& st, const std::vector<arg>& args);

    // The text printed since the last take(), then forgotten.
    std::string take();

  private:
    std::map<int, result_matrix> scratch_;
};

// A state initialised quietly (5001 with mode -1) through the dispatch, printing nothing.
void init_quiet(simulator& st, fake_host& h);

}  // namespace ekvara::testing
