// The extension module's entry point and its adapter to the host's MEX/MX interface. This is the
// only file that sees mex.h: it turns the host's arrays into read-only host_arg views, gives
// the core a print channel, script evaluation, a clock and result storage, and maps a failed
// command onto the host's error routine once every C++ frame of the call has unwound.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "mex.h"

#include "aperture/simulator.h"
#include "base/host.h"
#include "base/messages.h"
#include "commands/dispatch.h"

namespace {

using ekvara::host_arg;

// The simulator's one state, alive as long as the module is loaded.
ekvara::simulator the_state;

// Converts `count` host values of type T to doubles.
template <typename T>
void copy_as_doubles(const void* source, std::size_t count, std::vector<double>& into) {
    const T* values = static_cast<const T*>(source);
    into.resize(count);
    for (std::size_t k = 0; k < count; ++k) into[k] = static_cast<double>(values[k]);
}

// Fills `view` for one host array. Real double arrays are read in place; every other real
// numeric, logical or char array is converted into `owned`, which lives for the call.
// Complex and sparse arrays, containers and objects become kind `other` with no data, so
// that the core refuses them by their class instead of reading a part of them.
void make_view(const mxArray* a, host_arg& view, std::vector<double>& owned) {
    view = host_arg{};
    if (a == nullptr) return;
    view.rows = mxGetM(a);
    view.cols = mxGetN(a);
    view.class_name = mxGetClassName(a);
    const std::size_t count = view.rows * view.cols;

    if (mxIsChar(a)) {
        view.type = host_arg::kind::text;
        const mxChar* chars = mxGetChars(a);
        owned.resize(count);
        using code_unit = std::make_unsigned_t<mxChar>;
        for (std::size_t k = 0; k < count; ++k)
            owned[k] = chars ? static_cast<double>(static_cast<code_unit>(chars[k])) : 0.0;
        view.data = owned.empty() ? nullptr : owned.data();
        // Every character, an embedded zero too: option names are compared whole.
        if (chars)
            for (std::size_t k = 0; k < count; ++k) view.text.push_back(static_cast<char>(chars[k]));
        return;
    }
    if (!mxIsNumeric(a) && !mxIsLogical(a)) {
        view.type = host_arg::kind::other;
        return;
    }
    if (mxIsComplex(a) || mxIsSparse(a)) {
        view.class_name.insert(0, mxIsComplex(a) ? "complex " : "sparse ");
        view.type = host_arg::kind::other;
        return;
    }
    view.type = host_arg::kind::numeric;
    if (count == 0) return;
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS: view.data = mxGetPr(a); return;
        case mxSINGLE_CLASS: copy_as_doubles<float>(mxGetData(a), count, owned); break;
        case mxINT8_CLASS: copy_as_doubles<signed char>(mxGetData(a), count, owned); break;
        case mxUINT8_CLASS: copy_as_doubles<unsigned char>(mxGetData(a), count, owned); break;
        case mxINT16_CLASS: copy_as_doubles<short>(mxGetData(a), count, owned); break;
        case mxUINT16_CLASS: copy_as_doubles<unsigned short>(mxGetData(a), count, owned); break;
        case mxINT32_CLASS: copy_as_doubles<int>(mxGetData(a), count, owned); break;
        case mxUINT32_CLASS: copy_as_doubles<unsigned int>(mxGetData(a), count, owned); break;
        case mxINT64_CLASS: copy_as_doubles<long long>(mxGetData(a), count, owned); break;
        case mxUINT64_CLASS: copy_as_doubles<unsigned long long>(mxGetData(a), count, owned); break;
        case mxLOGICAL_CLASS: copy_as_doubles<mxLogical>(mxGetData(a), count, owned); break;
        default: view.type = host_arg::kind::other; return;
    }
    view.data = owned.data();
}

// The host as the core sees it during one call.
struct mex_host : ekvara::host {
    mex_host(int nlhs_in, mxArray** plhs_in)
        : nlhs(nlhs_in), plhs(plhs_in), made(static_cast<std::size_t>(nlhs_in > 1 ? nlhs_in : 1), 0) {}

    void print(const std::string& text) override { mexPrintf("%s", text.c_str()); }
    void flush() override {
#ifdef EKVARA_OCTAVE_HOST
        evaluate("fflush(stdout);");
#else
        evaluate("drawnow;");
#endif
    }
    void eval(const std::string& script) override { evaluate(script.c_str()); }

    // Has the host evaluate a script. The trapping form hands an error of the script back as
    // an object instead of ending the module call: plain mexEvalString may, under MATLAB, jump
    // out of the call past every C++ frame. A failing script (a logo that is not on the path)
    // does not stop the command; its error object is dropped.
    static void evaluate(const char* script) {
        if (mxArray* failure = mexEvalStringWithTrap(script)) mxDestroyArray(failure);
    }
    long long clock_seconds() override { return static_cast<long long>(std::time(nullptr)); }

    double* create_result(int slot, std::size_t rows, std::size_t cols) override {
        return make_result(slot, rows, cols, true);
    }
    double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) override {
        return make_result(slot, rows, cols, false);
    }

    // Result `slot` as a new real double matrix, zero-filled or with its values left for the
    // command to write. A slot the caller did not ask for gets scratch storage.
    double* make_result(int slot, std::size_t rows, std::size_t cols, bool zeroed) {
        if (slot == 0 || (slot > 0 && slot < nlhs)) {
            const std::size_t k = static_cast<std::size_t>(slot);
            if (made[k]) mxDestroyArray(plhs[k]);
            made[k] = 0;
            plhs[k] = create_matrix(rows, cols, zeroed);
            made[k] = 1;
            return mxGetPr(plhs[k]);
        }
        std::vector<double>& store = scratch[slot];
        if (cols != 0 && rows > store.max_size() / cols) throw std::bad_alloc();
        store.assign(rows * cols, 0.0);
        return store.data();
    }

    // A real matrix from the host, zero-filled or not. A size beyond what the host can give
    // ends the command with the module's allocation error: the host reports its own failure
    // (Octave throws an error naming the byte count) as an exception of its own kind.
    static mxArray* create_matrix(std::size_t rows, std::size_t cols, bool zeroed) {
        if (cols != 0 && rows > static_cast<std::size_t>(-1) / sizeof(double) / cols) throw std::bad_alloc();
        const mwSize m_rows = static_cast<mwSize>(rows);
        const mwSize n_cols = static_cast<mwSize>(cols);
        mxArray* m = nullptr;
        try {
            m = zeroed ? mxCreateDoubleMatrix(m_rows, n_cols, mxREAL)
                       : mxCreateUninitNumericMatrix(m_rows, n_cols, mxDOUBLE_CLASS, mxREAL);
        } catch (const std::exception&) {
            throw std::bad_alloc();
        }
        if (m == nullptr) throw std::bad_alloc();
        return m;
    }

    // Drops every result a failed call made, so the host sees none of them.
    void discard_results() {
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (made[k]) mxDestroyArray(plhs[k]);
            made[k] = 0;
            plhs[k] = nullptr;
        }
    }

    int nlhs;
    mxArray** plhs;
    std::vector<char> made;  // 1 for each slot of plhs that holds a result of this call
    std::map<int, std::vector<double>> scratch;  // results the caller did not ask for
};

// The text of a failed call; static so that it outlives every C++ object of the call.
char error_text[1024];

void save_error(const char* text) {
    std::snprintf(error_text, sizeof error_text, "%s", text);
}

// Runs one call. Returns false when it failed, with the text saved in error_text. Every C++
// object of the call lives and dies inside this function. A script that the host evaluates for
// a command (the logo at initialisation) may itself call the module: the outer call's print
// channel is put back when such a nested call returns.
bool run_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ekvara::host* const outer_io = the_state.io;
    mex_host io(nlhs, plhs);
    try {
        std::vector<host_arg> views(static_cast<std::size_t>(nrhs > 0 ? nrhs : 0));
        std::vector<std::vector<double>> owned(views.size());
        for (std::size_t i = 0; i < views.size(); ++i) make_view(prhs[i], views[i], owned[i]);
        const ekvara::command_args args{views.data(), nrhs > 0 ? nrhs : 0, nlhs};
        ekvara::dispatch(the_state, io, args);
        the_state.io = outer_io;
        return true;
    } catch (const ekvara::host_error& e) {
        save_error(e.what());
    } catch (const std::bad_alloc&) {
        save_error(ekvara::msg::no_memory);
    } catch (const std::exception& e) {
        std::snprintf(error_text, sizeof error_text, "Error: Unexpected failure in Mat_ekvara: %s", e.what());
    } catch (...) {
        save_error("Error: Unexpected failure in Mat_ekvara");
    }
    the_state.io = outer_io;
    io.discard_results();
    return false;
}

// Called by the host when it unloads the module (clear, exit): every aperture and its signals
// go, silently, as the host can no longer print, and the helper threads end.
void release_state() {
    the_state.io = nullptr;
    the_state.apertures.clear();
    the_state.initialised = 0;
    the_state.helpers.stop();
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // Set on every call: a host may keep the library loaded across a clear yet forget the hook.
    mexAtExit(release_state);
    if (!run_call(nlhs, plhs, nrhs, prhs)) mexErrMsgTxt(error_text);
}
