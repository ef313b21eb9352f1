#include "python_host.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "base/messages.h"
#include "calc/calc_commands.h"
#include "commands/dispatch.h"

namespace ekvara::python {
namespace {

// One converted argument: the view the core reads and whatever keeps its values alive.
struct held_arg {
    host_arg view;
    py::object array;            // a float64 Fortran-ordered array, often the caller's own
    std::vector<double> codes;   // the character codes of a text argument
};

// The class of a value that cannot be a real matrix, as the refusal will name it; empty for
// real numeric and boolean arrays of at most two dimensions.
std::string refused_class(const py::array& value) {
    const std::string dtype = py::str(value.dtype()).cast<std::string>();
    const char kind = value.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b') {
        if (kind == 'U') return "str array";
        if (kind == 'S') return "bytes array";
        return dtype;  // complex128, object, datetime64[s], ...
    }
    if (value.ndim() > 2) return std::to_string(value.ndim()) + "-D " + dtype + " array";
    return {};
}

// Text becomes a char row as the module's option names arrive from any host. Real numbers
// become doubles, column-major: float64 arrays in Fortran order (and every 1-D contiguous
// one) are read in place, other layouts and integer or boolean types are converted once. A
// 1-D array is a row (1 x N), a scalar 1 x 1. Everything else (complex, text or object
// arrays, more than two dimensions, sequences that are no regular array, None) reaches the
// command as a value of its class, which the command refuses by name as any host's.
void convert(const py::handle value, held_arg& out) {
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        out.view.type = host_arg::kind::text;
        out.view.class_name = "str";
        out.view.text = text;
        out.view.rows = text.empty() ? 0 : 1;
        out.view.cols = text.size();
        for (unsigned char ch : text) out.codes.push_back(ch);
        out.view.data = out.codes.empty() ? nullptr : out.codes.data();
        return;
    }
    out.view.type = host_arg::kind::other;
    out.view.rows = out.view.cols = 1;
    if (value.is_none()) {
        out.view.class_name = "None";
        return;
    }
    py::array given;
    try {
        given = py::module_::import("numpy").attr("asarray")(value);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
        out.view.class_name = py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>() +
                              " that is not a regular array of numbers";
        return;
    }
    out.view.class_name = refused_class(given);
    if (!out.view.class_name.empty()) return;

    using fortran_doubles = py::array_t<double, py::array::f_style | py::array::forcecast>;
    fortran_doubles doubles = fortran_doubles::ensure(given);
    if (!doubles) throw py::error_already_set();
    out.view.type = host_arg::kind::numeric;
    out.view.class_name = py::str(given.dtype()).cast<std::string>();
    switch (doubles.ndim()) {
        case 0: out.view.rows = out.view.cols = 1; break;
        case 1: out.view.rows = 1; out.view.cols = static_cast<std::size_t>(doubles.shape(0)); break;
        default:
            out.view.rows = static_cast<std::size_t>(doubles.shape(0));
            out.view.cols = static_cast<std::size_t>(doubles.shape(1));
    }
    out.view.data = out.view.count() ? doubles.data() : nullptr;
    out.array = std::move(doubles);
}

// The exact text of a failed command; failures that are not the module's own get the texts
// the other hosts show for them.
std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const host_error& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return msg::no_memory;
    } catch (const std::exception& e) {
        return std::string("Error: Unexpected failure in Mat_ekvara: ") + e.what();
    } catch (...) {
        return "Error: Unexpected failure in Mat_ekvara";
    }
}

}  // namespace

void python_host::print(const std::string& text) {
    py::gil_scoped_acquire lock;
    try {
        py::module_::import("sys").attr("stdout").attr("write")(py::str(text));
    } catch (py::error_already_set& e) {
        throw host_error("Error: Printing to sys.stdout failed: " + std::string(e.what()));
    }
}

void python_host::flush() {
    py::gil_scoped_acquire lock;
    try {
        py::module_::import("sys").attr("stdout").attr("flush")();
    } catch (py::error_already_set&) {
        // A stream that cannot flush still has the text; the report goes on.
    }
}

// The only script the module asks for is the logo at initialisation; the package knows it
// by name. Other texts are never evaluated: Python code does not come from the module.
void python_host::eval(const std::string& script) {
    py::gil_scoped_acquire lock;
    try {
        py::module_::import("ekvara._scripts").attr("run_script")(script);
    } catch (py::error_already_set&) {
        // As in the other hosts, a failing script does not stop the command.
    }
}

long long python_host::clock_seconds() { return static_cast<long long>(std::time(nullptr)); }

double* python_host::create_result(int slot, std::size_t rows, std::size_t cols) {
    double* data = create_unfilled_result(slot, rows, cols);
    std::fill(data, data + rows * cols, 0.0);
    return data;
}

// A fresh numpy array is not initialised: the command writes every value. A size numpy
// cannot give ends the command with the module's allocation error.
double* python_host::create_unfilled_result(int slot, std::size_t rows, std::size_t cols) {
    const std::size_t most = static_cast<std::size_t>(PY_SSIZE_T_MAX) / sizeof(double);
    if (rows > most || (cols != 0 && rows > most / cols)) throw std::bad_alloc();
    if (slot >= 0 && slot < nlhs_) {
        py::gil_scoped_acquire lock;
        try {
            py::array_t<double, py::array::f_style> m({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
            double* data = m.mutable_data();
            results_[static_cast<std::size_t>(slot)] = std::move(m);
            return data;
        } catch (py::error_already_set&) {  // numpy's MemoryError
            throw std::bad_alloc();
        }
    }
    std::vector<double>& store = scratch_[slot];
    store.assign(rows * cols, 0.0);
    return store.data();
}

py::tuple python_host::take_results() {
    py::tuple out(results_.size());
    for (std::size_t k = 0; k < results_.size(); ++k)
        out[k] = results_[k] ? std::move(results_[k]) : py::none();
    results_.clear();
    return out;
}

py::tuple session::run(double code, const py::sequence& args, int nout, const std::string& command,
                       const std::function<void(const command_args&, host&)>& body) {
    const std::size_t n = py::len(args);
    std::vector<held_arg> held(n + 1);
    held[0].view.type = host_arg::kind::numeric;
    held[0].view.rows = held[0].view.cols = 1;
    held[0].codes.assign(1, code);
    held[0].view.data = held[0].codes.data();
    for (std::size_t i = 0; i < n; ++i) convert(args[i], held[i + 1]);
    std::vector<host_arg> views(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) views[i] = held[i].view;

    if (running_on_ == std::this_thread::get_id())
        throw py::value_error(command + ": called while this simulator is still running a command");
    python_host io(nout < 1 ? 1 : nout);
    std::exception_ptr failure;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> one_at_a_time(busy_);
        running_on_ = std::this_thread::get_id();
        try {
            const command_args a{views.data(), static_cast<int>(views.size()), nout};
            body(a, io);
        } catch (...) {
            failure = std::current_exception();
        }
        state_.io = nullptr;
        running_on_ = std::thread::id();
    }
    if (failure) {
        // A Python error raised while the module printed (sys.stdout.write) is not the
        // module's failure: it goes up as it is.
        try {
            std::rethrow_exception(failure);
        } catch (py::error_already_set&) {
            throw;
        } catch (...) {
        }
        throw host_error(failure_text(failure));
    }
    return io.take_results();
}

py::tuple session::call(double code, const py::sequence& args, int nout, const std::string& command) {
    return run(code, args, nout, command, [&](const command_args& a, host& io) { dispatch(state_, io, a); });
}

py::tuple session::pulse_responses(double code, const py::sequence& args, const std::string& command) {
    ekvara::pulse_responses out;
    run(code, args, 0, command, [&](const command_args& a, host& io) {
        dispatch_pulse_field(state_, io, a, [&](simulator& st, const command_args& named, bool pulse_echo) {
            pulse_field_responses(st, named, pulse_echo, out);
        });
    });
    const std::size_t m = out.responses.size();
    py::array_t<int64_t> starts(m), lengths(m);
    std::size_t count = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const signal* d = out.responses[i].get();
        starts.mutable_at(i) = d ? d->start : 0;
        lengths.mutable_at(i) = d ? d->n : 0;
        count += d ? static_cast<std::size_t>(d->n) : 0;
    }
    py::array_t<double> samples(count);
    double* next = samples.mutable_data();
    for (const signal_ptr& d : out.responses)
        if (d) next = std::copy(d->data.begin(), d->data.begin() + d->n, next);
    return py::make_tuple(samples, starts, lengths, py::array_t<int64_t>(m, out.needed.data()),
                          py::array_t<int64_t>(m, out.opening.data()));
}

py::tuple session::pulse_columns(double code, const py::sequence& args, const std::string& command,
                                 const py::tuple& responses, int64_t start_length) {
    using doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
    using integers = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;
    if (responses.size() < 3) throw py::value_error(command + ": responses must be (samples, starts, lengths)");
    const doubles samples = responses[0].cast<doubles>();
    const integers starts = responses[1].cast<integers>();
    const integers lengths = responses[2].cast<integers>();
    if (starts.size() != lengths.size() || start_length < 0)
        throw py::value_error(command + ": responses or start length out of range");
    std::vector<response_view> views(static_cast<std::size_t>(lengths.size()));
    py::ssize_t offset = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const int64_t n = lengths.at(i);
        const int64_t start = starts.at(i);
        if (n < 0 || n > samples.size() - offset || start < INT32_MIN || start > INT32_MAX)
            throw py::value_error(command + ": responses or start length out of range");
        views[i] = {static_cast<int32_t>(start), static_cast<int32_t>(n), samples.data() + offset};
        offset += n;
    }
    std::vector<int64_t> used;
    py::tuple results = run(code, args, 2, command, [&](const command_args& a, host& io) {
        dispatch_pulse_field(state_, io, a, [&](simulator& st, const command_args& named, bool pulse_echo) {
            pulse_field_columns(st, named, pulse_echo, views, start_length, used);
        });
    });
    return py::make_tuple(results[0], results[1], py::array_t<int64_t>(used.size(), used.data()));
}

}  // namespace ekvara::python
