// The Python host: the core's host interface over numpy arrays and sys.stdout. One session
// object owns one simulator state; every call converts its Python arguments into read-only
// views, runs the dispatch with the interpreter lock released, and hands the results back as
// numpy arrays that the command filled in place.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/host.h"
#include "aperture/simulator.h"

namespace ekvara::python {

namespace py = pybind11;

// The host during one call. Runs on the calling thread with the interpreter lock released:
// every method that touches Python takes the lock for itself.
class python_host : public host {
  public:
    explicit python_host(int nlhs) : nlhs_(nlhs), results_(static_cast<std::size_t>(nlhs)) {}

    void print(const std::string& text) override;
    void flush() override;
    void eval(const std::string& script) override;
    long long clock_seconds() override;
    double* create_result(int slot, std::size_t rows, std::size_t cols) override;
    double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) override;

    // The results of a finished call, one per slot asked for (None where the command made
    // none). Call with the interpreter lock held.
    py::tuple take_results();

  private:
    int nlhs_;
    std::vector<py::object> results_;
    std::map<int, std::vector<double>> scratch_;  // results the caller did not ask for
};

// One simulator state and the lock that keeps its calls one at a time.
class session {
  public:
    session() = default;
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // Runs command `code` with `args` (numbers, numpy arrays, sequences of numbers, or text)
    // and returns `nout` results; `command` names the call in the refusal of a nested call. A
    // failed command, a refused argument among them, raises EkvaraError with the module's
    // text and returns nothing.
    py::tuple call(double code, const py::sequence& args, int nout, const std::string& command);

    // A field map of calc_hp or calc_hhp in pieces (calc_commands.h), for calls of those two
    // (others are refused). pulse_responses: the responses of the call's points and what each
    // asks of the kept pulse spectrum, as (samples, starts, lengths, needed, opening): the
    // samples of all responses one after another, each one's first sample index and length (0:
    // no response), and the lengths of pulse_field_responses, as numpy arrays. pulse_columns:
    // the call's (result, start_time) from those responses (samples, starts, lengths), the kept
    // spectrum starting with start_length samples, and the kept length each point used.
    py::tuple pulse_responses(double code, const py::sequence& args, const std::string& command);
    py::tuple pulse_columns(double code, const py::sequence& args, const std::string& command,
                            const py::tuple& responses, int64_t start_length);

  private:
    // Converts the arguments, runs body on them with the interpreter lock released and
    // returns the results; failures as for call.
    py::tuple run(double code, const py::sequence& args, int nout, const std::string& command,
                  const std::function<void(const command_args&, host&)>& body);

    simulator state_;
    std::mutex busy_;
    std::atomic<std::thread::id> running_on_{};  // the thread inside call(), to refuse a nested call
};

}  // namespace ekvara::python
