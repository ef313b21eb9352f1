// The extension module as a native GNU Octave function, beside the MEX one (mex_entry.cpp),
// over the same dispatch. Octave prefers a .oct file to a .mex file of the same name on the
// path. The reason for it: Octave's MEX interface copies every result into an Octave array
// when the call returns, a second large block and a copy on the calling thread; here the
// results are Octave arrays from the start, filled in place. Behaviour is that of the MEX
// module: the same argument views, the same texts, errors shown as "Mat_ekvara: " and the
// module's own text.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/interpreter.h>

#include "aperture/simulator.h"
#include "base/host.h"
#include "base/messages.h"
#include "commands/dispatch.h"

namespace {

using ekvara::host_arg;

// The simulator's one state, alive as long as the module is loaded; when Octave unloads the
// module (clear, exit) its apertures go, silently, and its helper threads end.
ekvara::simulator the_state;

// Fills `view` for one Octave value, as the MEX adapter reads a host array. Real full double
// arrays are read in place; every other real numeric or logical array is converted into
// `owned`, which lives for the call. Char arrays give their codes and every character, an
// embedded zero too, in column order. Complex and sparse arrays, cells, structs, handles and
// objects become kind `other` with no data, so that the core refuses them by their class.
void make_view(const octave_value& v, host_arg& view, NDArray& owned) {
    view = host_arg{};
    // As the MEX interface counts them: the first dimension is the rows, the others together
    // the columns.
    const dim_vector dims = v.dims();
    view.rows = static_cast<std::size_t>(dims(0));
    view.cols = 1;
    for (int k = 1; k < dims.ndims(); ++k) view.cols *= static_cast<std::size_t>(dims(k));
    view.class_name = v.class_name();
    const std::size_t count = view.rows * view.cols;

    if (v.is_string()) {
        view.type = host_arg::kind::text;
        const charNDArray chars = v.char_array_value();
        owned = NDArray(dim_vector(static_cast<octave_idx_type>(count), 1));
        view.text.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const char ch = chars(static_cast<octave_idx_type>(k));
            owned(static_cast<octave_idx_type>(k)) = static_cast<double>(static_cast<unsigned char>(ch));
            view.text[k] = ch;
        }
        view.data = count == 0 ? nullptr : owned.data();
        return;
    }
    if (!v.isnumeric() && !v.islogical()) {
        view.type = host_arg::kind::other;
        return;
    }
    if (v.iscomplex() || v.issparse()) {
        view.class_name.insert(0, v.iscomplex() ? "complex " : "sparse ");
        view.type = host_arg::kind::other;
        return;
    }
    view.type = host_arg::kind::numeric;
    if (count == 0) return;
    // array_value shares the storage of a full real double array and converts the others.
    owned = v.array_value();
    view.data = owned.data();
}

// The host as the core sees it during one call.
struct oct_host : ekvara::host {
    explicit oct_host(octave::interpreter& interp_in, int nargout)
        : interp(interp_in), nlhs(nargout), results(static_cast<std::size_t>(nargout > 1 ? nargout : 1)),
          made(results.size(), 0) {}

    void print(const std::string& text) override { octave_stdout << text; }
    void flush() override { octave_stdout.flush(); }

    // A failing script (a logo that is not on the path) does not stop the command; its error
    // is dropped.
    void eval(const std::string& script) override {
        try {
            int status = 0;
            interp.eval_string(script, false, status, 0);  // as a statement: no value asked for
        } catch (const octave::execution_exception&) {
            interp.recover_from_exception();
        }
    }
    long long clock_seconds() override { return static_cast<long long>(std::time(nullptr)); }

    double* create_result(int slot, std::size_t rows, std::size_t cols) override {
        return make_result(slot, rows, cols, true);
    }
    double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) override {
        return make_result(slot, rows, cols, false);
    }

    // Result `slot` as a new Octave matrix, zero-filled or with its values left for the
    // command to write. Octave's own constructors set every element of a new array, on this
    // thread, before the command could start, which for a result of tens of megabytes costs
    // as much as the calculation on all cores; an unfilled result is therefore storage of
    // Octave's allocator handed to the array, which frees it as its own. A slot the caller did
    // not ask for gets scratch storage. A size beyond what Octave can give ends the command
    // with the module's allocation error, whichever way Octave reports its failure.
    double* make_result(int slot, std::size_t rows, std::size_t cols, bool zeroed) {
        constexpr std::size_t most =
            static_cast<std::size_t>(std::numeric_limits<octave_idx_type>::max()) / sizeof(double);
        if (cols != 0 && rows > most / cols) throw std::bad_alloc();
        const octave_idx_type m = static_cast<octave_idx_type>(rows);
        const octave_idx_type n = static_cast<octave_idx_type>(cols);
        if (slot == 0 || (slot > 0 && slot < nlhs)) {
            const std::size_t k = static_cast<std::size_t>(slot);
            results[k] = Matrix();
            made[k] = 0;
            try {
                results[k] = zeroed ? Matrix(m, n, 0.0) : unfilled_matrix(m, n);
            } catch (const octave::execution_exception&) {
                throw std::bad_alloc();
            }
            made[k] = 1;
            return results[k].fortran_vec();
        }
        std::vector<double>& store = scratch[slot];
        store.assign(rows * cols, 0.0);
        return store.data();
    }

    static Matrix unfilled_matrix(octave_idx_type m, octave_idx_type n) {
        std::allocator<double> alloc;
        const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
        double* storage = alloc.allocate(count);
        Array<double> owner;
        try {
            owner = Array<double>(storage, dim_vector(m, n));
        } catch (...) {
            alloc.deallocate(storage, count);  // not yet Octave's
            throw;
        }
        return Matrix(owner);
    }

    // The results of a successful call, up to the first slot the command did not fill.
    octave_value_list take_results() {
        octave_value_list out;
        for (std::size_t k = 0; k < results.size() && made[k]; ++k)
            out(static_cast<octave_idx_type>(k)) = results[k];
        return out;
    }

    octave::interpreter& interp;
    int nlhs;
    std::vector<Matrix> results;
    std::vector<char> made;  // 1 for each slot that holds a result of this call
    std::map<int, std::vector<double>> scratch;  // results the caller did not ask for
};

// Runs one call. Returns false when it failed, with the text in `error_text`. Every C++ object
// of the call but the results lives and dies inside this function. A script that the host
// evaluates for a command (the logo at initialisation) may itself call the module: the outer
// call's print channel is put back when such a nested call returns.
bool run_call(octave::interpreter& interp, const octave_value_list& args, int nargout,
              octave_value_list& out, std::string& error_text) {
    ekvara::host* const outer_io = the_state.io;
    try {
        oct_host io(interp, nargout);
        const int nrhs = args.length();
        std::vector<host_arg> views(static_cast<std::size_t>(nrhs));
        std::vector<NDArray> owned(views.size());
        for (std::size_t i = 0; i < views.size(); ++i)
            make_view(args(static_cast<octave_idx_type>(i)), views[i], owned[i]);
        const ekvara::command_args a{views.data(), nrhs, nargout};
        ekvara::dispatch(the_state, io, a);
        the_state.io = outer_io;
        out = io.take_results();
        return true;
    } catch (const ekvara::host_error& e) {
        error_text = e.what();
    } catch (const std::bad_alloc&) {
        error_text = ekvara::msg::no_memory;
    } catch (const std::exception& e) {
        error_text = std::string("Error: Unexpected failure in Mat_ekvara: ") + e.what();
    } catch (...) {
        error_text = "Error: Unexpected failure in Mat_ekvara";
    }
    the_state.io = outer_io;
    return false;
}

}  // namespace

DEFMETHOD_DLD(Mat_ekvara, interp, args, nargout,
              "-*- texinfo -*-\n"
              "@deftypefn {} {[@dots{}] =} Mat_ekvara (@var{code}, @dots{})\n"
              "The entry point of the Ekvara simulator: a command code and its arguments.\n"
              "Call it through the m-files (@code{help ekvara} lists them).\n"
              "@end deftypefn")
{
    octave_value_list out;
    std::string error_text;
    if (!run_call(interp, args, nargout, out, error_text)) error("Mat_ekvara: %s", error_text.c_str());
    return out;
}
