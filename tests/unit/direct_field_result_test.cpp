// The field result written column by column for spans known in advance: the layout, the
// refusal of a column whose span is not the predicted one, and the accounting of the columns
// it has released while a plain loop goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "calc/calc_common.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::fake_host;

signal_ptr ramp(sim_state& st, int64_t start, int64_t n) {
    signal_ptr s = new_signal(st, n, start);
    for (int64_t k = 0; k < n; ++k) s->data[static_cast<std::size_t>(k)] = 1.0 + static_cast<double>(k);
    return s;
}

struct direct_field_result_test : ::testing::Test {
    simulator st;
    fake_host h;
    void SetUp() override {
        testing::init_quiet(st, h);
        h.results.clear();
    }
    // Column j of result 0, rows as the host holds them.
    std::vector<double> column(std::size_t j) const {
        const testing::result_matrix& m = h.results.at(0);
        return std::vector<double>(m.data.begin() + static_cast<std::ptrdiff_t>(j * m.rows),
                                   m.data.begin() + static_cast<std::ptrdiff_t>((j + 1) * m.rows));
    }
};

TEST_F(direct_field_result_test, columns_land_on_the_common_axis_and_a_misfit_is_refused_untouched) {
    // Spans 10..12, none, 12..15: rows 10 .. 16 (one zero row beyond the latest end).
    std::unique_ptr<direct_field_result> r = direct_field_result::open(st, {{10, 3}, {0, 0}, {12, 4}});
    ASSERT_TRUE(r);
    ASSERT_EQ(h.results.at(0).rows, 7u);
    ASSERT_EQ(h.results.at(0).cols, 3u);

    // One sample late, one sample long, or present where none is predicted: nothing written.
    for (const auto& [j, start, n] : {std::tuple<std::size_t, int64_t, int64_t>{2, 13, 4}, {2, 12, 5}, {1, 12, 1}}) {
        const signal_ptr misfit = ramp(st, start, n);
        EXPECT_FALSE(r->write(j, misfit.get())) << j << " " << start << " " << n;
        for (double v : column(j)) EXPECT_TRUE(std::isnan(v)) << "column " << j << " was written";
    }
    EXPECT_FALSE(r->write(0, nullptr));  // a predicted column cannot be left out

    EXPECT_TRUE(r->write(0, ramp(st, 10, 3).get()));
    EXPECT_TRUE(r->write(1, nullptr));
    EXPECT_TRUE(r->write(2, ramp(st, 12, 4).get()));
    r->finish(st);
    EXPECT_EQ(column(0), (std::vector<double>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(column(1), (std::vector<double>(7, 0.0)));
    EXPECT_EQ(column(2), (std::vector<double>{0, 0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(h.results.at(1).data, (std::vector<double>{10 / st.fs}));
}

// Opened for an axis alone (calc_h: the extremes over all columns, the columns themselves not
// known one by one): any column within it lands in its place; one reaching beyond it by a
// single sample, or any signal where the axis holds none, is refused and nothing written.
TEST_F(direct_field_result_test, within_an_axis_every_column_lands_and_one_beyond_is_refused) {
    std::unique_ptr<direct_field_result> r = direct_field_result::open(st, 4, signal_span{20, 6});
    ASSERT_TRUE(r);
    ASSERT_EQ(h.results.at(0).rows, 7u);  // rows 20 .. 26
    ASSERT_EQ(r->stretches(), 1u);
    for (const auto& [start, n] : {std::pair<int64_t, int64_t>{19, 2}, {25, 2}, {19, 8}}) {
        EXPECT_FALSE(r->write(1, ramp(st, start, n).get())) << start << " " << n;
        for (double v : column(1)) EXPECT_TRUE(std::isnan(v)) << start << " " << n << " was written";
    }
    r->prepare_stretch(0);
    EXPECT_TRUE(r->write(0, ramp(st, 20, 6).get()));
    EXPECT_TRUE(r->write(1, ramp(st, 22, 1).get()));
    EXPECT_TRUE(r->write(2, nullptr));
    EXPECT_TRUE(r->write(3, ramp(st, 25, 1).get()));
    r->finish(st);
    EXPECT_EQ(column(0), (std::vector<double>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(column(1), (std::vector<double>{0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(column(2), (std::vector<double>(7, 0.0)));
    EXPECT_EQ(column(3), (std::vector<double>{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(h.results.at(1).data, (std::vector<double>{20 / st.fs}));

    h.results.clear();
    std::unique_ptr<direct_field_result> none = direct_field_result::open(st, 2, signal_span{});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->write(0, ramp(st, 0, 1).get()));
    EXPECT_TRUE(none->write(0, nullptr));
    EXPECT_TRUE(none->write(1, nullptr));
    none->finish(st);
    EXPECT_EQ(h.results.at(0).rows, 1u);
    EXPECT_EQ(column(1), (std::vector<double>{0}));
    EXPECT_EQ(h.results.at(1).data, (std::vector<double>{0}));
}

TEST_F(direct_field_result_test, released_columns_count_as_held_until_the_result_is_done_or_abandoned) {
    const int64_t before = st.bytes_in_use;
    int64_t bytes0 = 0;
    {
        std::unique_ptr<direct_field_result> r = direct_field_result::open(st, {{0, 5}, {3, 5}, {1, 2}});
        ASSERT_TRUE(r);
        {
            // Made elsewhere (a team member) and released there: out of st's accounting.
            sim_state member;
            const signal_ptr s = ramp(member, 0, 5);
            bytes0 = s->bytes;
            ASSERT_TRUE(r->write(0, s.get()));
        }
        // The plain loop takes over at column 1: column 0 counts in st as if st held it.
        r->hold(st, 1);
        EXPECT_EQ(st.bytes_in_use, before + bytes0);
        signal_ptr s1 = ramp(st, 3, 5);
        const int64_t bytes1 = s1->bytes;
        r->write_held(st, 1, std::move(s1));
        EXPECT_EQ(st.bytes_in_use, before + bytes0 + bytes1);
        // A column that does not fit its place ends the command with the index error.
        try {
            r->write_held(st, 2, ramp(st, 1, 3));
            ADD_FAILURE() << "a misfit column was taken";
        } catch (const host_error& e) {
            EXPECT_STREQ(e.what(), "Error: Time or sample index out of range in field calculation");
        }
        EXPECT_EQ(st.bytes_in_use, before + bytes0 + bytes1);
    }
    EXPECT_EQ(st.bytes_in_use, before);  // abandoned with the failed command

    std::unique_ptr<direct_field_result> r = direct_field_result::open(st, {{0, 5}});
    r->write_held(st, 0, ramp(st, 0, 5));
    EXPECT_EQ(st.bytes_in_use, before + bytes0);
    r->finish(st);
    EXPECT_EQ(st.bytes_in_use, before);
}

}  // namespace
}  // namespace ekvara
