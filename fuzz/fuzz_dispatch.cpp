// libFuzzer's entry: each input is a fuzz program (fuzz/fuzz_program.cpp); a broken rule
// aborts, so that the fuzzer keeps the input. Memory errors are reported by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_program.h"
#include "support/allocation_faults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // While the program runs, requests beyond what a small job needs (a 10^9-element array)
    // fail as they would when memory runs out, so that the module must answer them with its
    // allocation error, instead of ending the run as an out-of-memory report. The fuzzer's
    // own storage between programs is not limited.
    ekvara::testing::limit_allocation_size(std::size_t{4} << 20);
    const std::string broken = ekvara::fuzzing::run_program(data, size);
    ekvara::testing::limit_allocation_size(0);
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz program broke a rule: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
