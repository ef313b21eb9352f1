// Estimates, progress lines and the time-used line under a clock the test drives.
#include <gtest/gtest.h>

#include <string>

#include "calc/progress.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::fake_host;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct progress : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override {
        testing::init_quiet(st, h);
        st.show_times = 1;
        st.show_times_interval = 5;
        h.clock = 0;
    }
    // Reports item i of total with the clock at `t` seconds.
    std::string report_at(progress_clock& c, long long t, int64_t i, int64_t total) {
        h.clock = t;
        progress_report(st, c, i, total);
        return h.take();
    }
};

TEST_F(progress, a_short_calculation_prints_progress_only_after_the_interval) {
    progress_clock c = start_progress(st);
    std::string all;
    for (int i = 0; i < 10; ++i) all += report_at(c, i + 1, i, 10);
    // Only at 6 s is more than the interval past the start; nothing again within the run.
    EXPECT_EQ(all, "  60.0 % of the calculation performed (roughly    4 seconds remaining)" + blanks(29) + "\r");
    EXPECT_EQ(h.flushes, 1);
    EXPECT_EQ(c.t_last, 6);
}

TEST_F(progress, long_calculations_get_one_estimate_in_minutes_or_hours) {
    struct row {
        long long elapsed;
        int64_t total;
        std::string expected;
    };
    const row rows[] = {
        {40, 3,
         "Calculation will take roughly   2 minutes    0 seconds to complete" + blanks(39) + "\n" +
             "  33.3 % of the calculation performed (roughly   1 minutes   20 seconds remaining)" + blanks(15) + "\r"},
        // 4000 s in all: 1 hour, 6 minutes and 40 seconds; 3960 s remain.
        {40, 100,
         "Calculation will take roughly   1 hours,   6 minutes   40 seconds to complete" + blanks(26) + "\n" +
             "   1.0 % of the calculation performed (roughly   1 hours,   6 minutes    0 seconds remaining)\r"},
    };
    for (const row& r : rows) {
        progress_clock c = start_progress(st);
        EXPECT_EQ(report_at(c, r.elapsed, 0, r.total), r.expected);
        EXPECT_EQ(c.estimated, 1);
        // Later items still have long to go, but the estimate is not repeated.
        EXPECT_EQ(report_at(c, r.elapsed + 1, 1, r.total).find("Calculation will take"), std::string::npos);
        h.clock = 0;
    }
}

TEST_F(progress, no_estimate_when_little_time_remains) {
    progress_clock c = start_progress(st);
    // 31 s used for 9 of 10 items: about 3.4 s remain.
    EXPECT_EQ(report_at(c, 31, 8, 10),
              "  90.0 % of the calculation performed (roughly    3 seconds remaining)" + blanks(29) + "\r");
    EXPECT_EQ(c.estimated, 0);
}

TEST_F(progress, show_times_off_prints_nothing) {
    st.show_times = 0;
    progress_clock c = start_progress(st);
    EXPECT_EQ(report_at(c, 4000, 0, 100), "");
    h.clock = 4000;
    time_used_report(st, c, 21);
    EXPECT_EQ(h.take(), "");
}

TEST_F(progress, time_used_is_reported_after_more_than_one_second) {
    progress_clock c = start_progress(st);
    for (const int blank_count : {21, 25, 33}) {
        h.clock = 1;
        time_used_report(st, c, blank_count);
        EXPECT_EQ(h.take(), "");
        h.clock = 2;
        time_used_report(st, c, blank_count);
        EXPECT_EQ(h.take(), "\n 2 seconds used for the calculation" + blanks(blank_count) + "\n");
    }
}

}  // namespace
}  // namespace ekvara
