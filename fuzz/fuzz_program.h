// A fuzz program: bytes decoded into a short sequence of module calls, run through the test
// host on a fresh simulator. Shared by the libFuzzer target and by the unit test that replays
// the kept crash inputs, so that every finding stays a case of the ordinary test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ekvara::fuzzing {

// Decodes and runs one program. Whatever the bytes, the module must answer each call with a
// result or a host error (never another exception); afterwards the session is ended and every
// accounted signal byte must have been released. Returns the rule the program broke, empty
// when it kept them all. Memory errors are left to the sanitizers the program runs under.
std::string run_program(const uint8_t* data, std::size_t size);

}  // namespace ekvara::fuzzing
