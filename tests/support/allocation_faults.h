// Control over the storage requests of the test programs. Every operator new of a program
// linked with allocation_faults.cpp goes through it, so that a test can make one request of a
// command fail, as it would when memory runs out, and the fuzzer can have requests far beyond
// a job's needs fail the same way instead of ending the run.
#pragma once

#include <cstddef>

namespace ekvara::testing {

// Counts requests from now on and makes the n-th of them (1 = the next one) throw
// std::bad_alloc; n = 0 counts without failing.
void arm_allocation_failure(long n);

// Stops counting and failing. Returns the number of requests made since arming.
long disarm_allocation_failure();

// True when the armed failure has happened.
bool allocation_failure_happened();

// Requests of more than `bytes` fail (0: no limit).
void limit_allocation_size(std::size_t bytes);

// From now on the k-th request of more than `bytes` fails, once; the others are served
// (bytes 0: none fails). A calculation whose first requests that large come at known steps,
// one after another, thus meets a passing storage failure at the k-th of those steps, whatever
// its threads do meanwhile: the step repeated gets through.
void fail_large_request(std::size_t bytes, long k);

}  // namespace ekvara::testing
