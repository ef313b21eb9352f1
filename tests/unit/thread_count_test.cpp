// The thread count of a session: EKVARA_THREADS read at initialisation, the machine otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/thread_count.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

// Surrounding spaces and leading zeros are accepted; signs, fractions, exponents and trailing
// letters are not. Values outside 1 to 64 also give 0, so one result covers every kind of bad
// setting.
TEST(thread_count, settings_of_the_variable) {
    const struct {
        const char* setting;
        int32_t threads;  // 0: not a valid count
    } rows[] = {
        {"1", 1},   {"8", 8},   {" 12 ", 12}, {"64", 64}, {"08", 8},  {"0", 0},   {"65", 0},
        {"100", 0}, {"-2", 0},  {"+2", 0},    {"2.5", 0}, {"1e1", 0}, {"", 0},   {"  ", 0},
        {"four", 0}, {"4x", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(requested_threads(r.setting), r.threads) << '"' << r.setting << '"';
}

// Sets EKVARA_THREADS for one initialisation and puts the old value back.
struct threads_variable {
    explicit threads_variable(const char* value) {
        // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
        // tells a variable set to an empty string from one that was not set.
        if (const char* old = std::getenv("EKVARA_THREADS")) saved = old, had = true;
        setenv("EKVARA_THREADS", value, 1);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~threads_variable() {
        if (had)
            setenv("EKVARA_THREADS", saved.c_str(), 1);
        else
            unsetenv("EKVARA_THREADS");
    }
    std::string saved;
    bool had = false;
};

TEST(thread_count, initialisation_takes_the_variable_and_warns_of_a_bad_one) {
    {
        // Must be constructed before the 5001 call, which reads the variable.
        threads_variable v("3");
        simulator st;
        testing::fake_host h;
        ASSERT_TRUE(h.call(st, {5001.0, -1.0}));
        EXPECT_EQ(st.worker_threads, 3);
    }
    {
        threads_variable v("many");
        simulator st;
        testing::fake_host h;
        ASSERT_TRUE(h.call(st, {5001.0, 0.0}));
        EXPECT_EQ(st.worker_threads, machine_threads());
        const std::string warning = "Warning: EKVARA_THREADS must be a whole number from 1 to 64; using " +
                                    std::to_string(machine_threads()) + " threads\n";
        EXPECT_NE(h.printed.find(warning), std::string::npos) << h.printed;
        ASSERT_TRUE(h.call(st, {5002.0}));
        h.take();
        // The variable still holds the bad value, so the silence comes from the argument -1.0.
        ASSERT_TRUE(h.call(st, {5001.0, -1.0}));  // quiet: no warning
        EXPECT_EQ(h.take(), "");
    }
}

}  // namespace
}  // namespace ekvara
