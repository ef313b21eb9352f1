// The host as the simulator core sees it: read-only argument views, result storage, a print
// channel, script evaluation and a seconds clock. The MEX adapter (mex/mex_entry.cpp) and the
// unit tests' stand-in (tests/support/fake_host.h) are its two implementations; nothing under
// src/ ever talks to a host API directly.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ekvara {

// A failure that ends the command. The text is shown to the user exactly as given; the adapter
// turns it into the host's error only after every C++ frame of the command has unwound.
struct host_error : std::runtime_error {
    explicit host_error(const std::string& text) : std::runtime_error(text) {}
};

// One host argument. Real numeric and logical arrays arrive as doubles, column-major: value
// (row i, column j) is data[i + j*rows]. Char arrays carry their text and their character
// codes as doubles. Complex and sparse arrays, cells, structs and other containers have type
// `other` and no data: the simulator computes with real full matrices only.
struct host_arg {
    enum class kind { numeric, text, other };
    kind type = kind::other;
    std::size_t rows = 0;
    std::size_t cols = 0;
    const double* data = nullptr;  // rows*cols values, owned by the host or the adapter
    std::string text;              // the characters of a char array
    // The class of the value as the host names it ("double", "int32", "logical", "char",
    // "cell", "struct", ...), with "complex " or "sparse " in front where that applies. Error
    // texts quote it when a value of the wrong class is refused.
    std::string class_name = "double";

    std::size_t count() const { return rows * cols; }
};

struct host {
    virtual ~host() = default;

    // Everything the module prints, in order (the host's printf and mexPrintf alike).
    virtual void print(const std::string& text) = 0;
    // Makes printed text visible now (progress lines).
    virtual void flush() {}
    // Has the host evaluate a script text ("ekvara_logo;").
    virtual void eval(const std::string& script) = 0;
    // The calendar clock in whole seconds.
    virtual long long clock_seconds() = 0;
    // Creates result `slot` (0, 1, ...) as a zero-filled rows x cols real matrix and returns
    // its column-major storage, which the command fills in place. A slot the caller did not
    // ask for (slot >= nlhs, slot 0 always counts as asked for) is backed by scratch storage
    // that the host object owns and drops, so commands may fill it unconditionally.
    virtual double* create_result(int slot, std::size_t rows, std::size_t cols) = 0;
    // As create_result, but the values are left undefined: the command writes every one of
    // them, zeros included. Large results are made this way so that no thread zero-fills
    // them first; the calculation's threads fill their own columns, and a page of the result
    // is first touched by the thread that writes it. A host without such storage gives
    // zero-filled storage (the default).
    virtual double* create_unfilled_result(int slot, std::size_t rows, std::size_t cols) {
        return create_result(slot, rows, cols);
    }
};

// The arguments of one command call. argv[0] is the command code; a command's own
// arguments follow. Counts include the code, as the host gives them.
struct command_args {
    const host_arg* argv = nullptr;
    int nrhs = 0;
    int nlhs = 0;
    // The command's name and its arguments' names after the code, blank-separated, as the
    // m-files call them; set by the dispatch for the error texts of the argument readers.
    const char* command = "Mat_ekvara";
    const char* argument_names = "";

    const host_arg& operator[](int i) const { return argv[i]; }
};

}  // namespace ekvara
