// The fuzz programs kept in the sources: the seed of every command and the minimized input of
// every finding, replayed through the same decoder as the fuzzer uses. A finding's fault shows
// here as a broken rule, or under the sanitizer build as a memory error.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_program.h"

namespace {

std::vector<std::filesystem::path> programs_in(const char* folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(EKVARA_FUZZ_DIR) / folder;
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename() != ".keep") files.push_back(entry.path());
    return files;
}

void replay(const char* folder) {
    for (const auto& file : programs_in(folder)) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(ekvara::fuzzing::run_program(bytes.data(), bytes.size()), "") << file;
    }
}

TEST(FuzzPrograms, SeedsKeepEveryRule) {
    ASSERT_FALSE(programs_in("seeds").empty());
    replay("seeds");
}

TEST(FuzzPrograms, MinimizedFindingsKeepEveryRule) { replay("findings"); }

}  // namespace
