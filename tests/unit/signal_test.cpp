/*
 * Checks sample sequences placed at integer start indices: how they are allocated, accounted for,
 * added, transformed and convolved. A typical test builds operands through the fixture, passes
 * them with the simulator state to the function under test, and compares start, length and samples
 * with hand-worked values or a sum formed from the definition. Allocation and release both change
 * the byte count in that state, so the fixture records it after initialisation and compares it
 * again once the test's own signals are gone. Printed text collects in the fake host until a test
 * takes it.
 */
#include "signal/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/host.h"
#include "support/fake_host.h"
#include "support/random_values.h"

namespace ekvara::testing {
namespace {

// Every test starts from an initialised state (fs = 100 MHz) and must leave the accounting
// where it found it.
class signals : public ::testing::Test {
  protected:
    void SetUp() override {
        init_quiet(st, h);
        st.io = &h;
        // Read after initialisation, so that anything still reserved by it is not charged to the
        // test.
        bytes_at_start = st.bytes_in_use;
    }
    // GoogleTest calls this after the test body has returned, when its local signal_ptr objects
    // have given back their bytes. A leaked signal, or one released with the wrong size, leaves a
    // difference here.
    void TearDown() override { EXPECT_EQ(st.bytes_in_use, bytes_at_start); }

    // Goes through new_signal, so each call uses up a serial number and reserves 8 bytes per
    // sample plus 28. The values must not be empty, because new_signal refuses 0 samples.
    signal_ptr make(int32_t start, const std::vector<double>& values) {
        signal_ptr s = new_signal(st, static_cast<int64_t>(values.size()), start);
        for (std::size_t i = 0; i < values.size(); ++i) s->data[i] = values[i];
        return s;
    }

    // Copies the first n values only, since data can be longer than the signal: a product from an
    // 8-point transform may have n = 7.
    std::vector<double> samples(const signal& s) { return {s.data.begin(), s.data.begin() + s.n}; }

    // The error text of a call that must fail with a host error.
    template <typename F>
    std::string failure_of(F&& f) {
        // Only host_error is caught; an exception of another type escapes and fails the test. If
        // nothing is thrown, the placeholder text differs from the expected message and the
        // comparison fails.
        try {
            f();
        } catch (const host_error& e) {
            return e.what();
        }
        return "(no error)";
    }

    simulator st;
    fake_host h;
    int64_t bytes_at_start = 0;
};

// The linear convolution by its definition, for comparison with the transform.
std::vector<double> reference_convolution(const std::vector<double>& a, const std::vector<double>& b) {
    // A linear convolution of 3 and 5 samples has 3 + 5 - 1 = 7. The operands must not both be
    // empty, or the unsigned length would wrap.
    std::vector<double> r(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) r[i + j] += a[i] * b[j];
    return r;
}

TEST_F(signals, allocation_and_release_print_their_accounting_in_debug_mode) {
    st.debug = 1;
    // Read before allocating, because initialisation may already have used some serial numbers.
    const int32_t serial = st.signal_count;
    const std::string s0 = std::to_string(serial);
    const std::string s1 = std::to_string(serial + 1);
    {
        signal_ptr a = new_signal(st, 3, 5);
        signal_ptr b = new_signal(st, 1, -20);
        EXPECT_EQ(a->serial, serial);
        EXPECT_EQ(a->bytes, 8 * 3 + 28);
        EXPECT_EQ(a->fs, 100e6);
        EXPECT_EQ(st.bytes_in_use, bytes_at_start + 52 + 36);
        EXPECT_EQ(st.signal_count, serial + 2);
        EXPECT_EQ(samples(*a), std::vector<double>(3, 0.0));
    }
    // Taken after the block so that the releases are included. Locals are destroyed in reverse
    // order, so b goes first and the total falls from 88 to 52 and then to 0. The start times are
    // sample index over fs: 5 / 100e6 = 5e-8 s.
    EXPECT_EQ(h.take(),
              "Allocate signal 3 samples, Signal starts at sample 5 \n"
              "Allocate signal " + s0 + ", bytes=52 (3 samples), total number of bytes is 52\n"
              "Signal starts at 5.000000e-08 \n"
              "Allocate signal 1 samples, Signal starts at sample -20 \n"
              "Allocate signal " + s1 + ", bytes=36 (1 samples), total number of bytes is 88\n"
              "Signal starts at -2.000000e-07 \n"
              "Free signal " + s1 + ", bytes=36, total number of bytes is 52\n"
              "Free signal " + s0 + ", bytes=52, total number of bytes is 0\n");
}

TEST_F(signals, failed_allocation_reports_and_ends_the_command_without_changing_the_accounting) {
    signal_ptr held = new_signal(st, 2, 0);  // 44 bytes already reserved
    h.take();
    const int32_t count = st.signal_count;
    const std::string c = std::to_string(count);
    struct row {
        int64_t n;
        std::string line2;
    };
    // Byte counts are 8 n + 28. For n = 0 and n = -3 that gives 28 and 4, which look harmless, so
    // the refusal has to depend on n itself. For 268435453 it gives 2147483652, just above
    // INT32_MAX, while one sample fewer gives 2147483644 and would fit.
    const row rows[] = {
        {0, "             Allocate signal " + c + ", bytes=28 (0 samples)\n"},
        {-3, "             Allocate signal " + c + ", bytes=4 (-3 samples)\n"},
        // One sample more than a 32-bit byte count can account.
        {268435453, "             Allocate signal " + c + ", bytes=2147483652 (268435453 samples)\n"},
        // A request whose byte count does not even fit 64 bits is reported saturated.
        {INT64_MAX, "             Allocate signal " + c + ", bytes=9223372036854775807 (9223372036854775807 samples)\n"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(failure_of([&] { new_signal(st, r.n, 0); }), "Error: Not possible to allocate storage for signal");
        EXPECT_EQ(h.take(), "FATAL ERROR: Not possible to allocate data storage for signal\n" + r.line2 +
                                "             Total number of bytes reserved is 44\n")
            << "n = " << r.n;
        // A refused request uses up no serial number, so the next signal still gets the one named
        // in the report.
        EXPECT_EQ(st.signal_count, count);
        EXPECT_EQ(st.bytes_in_use, bytes_at_start + 44);
    }
}

TEST_F(signals, serial_numbers_wrap_like_a_32_bit_counter) {
    // The signal gets the counter's value from before the step. A plain signed increment past
    // INT32_MAX is undefined in C++, so the wrap has to be made explicitly.
    st.signal_count = INT32_MAX;
    signal_ptr s = new_signal(st, 1, 0);
    EXPECT_EQ(s->serial, INT32_MAX);
    EXPECT_EQ(st.signal_count, INT32_MIN);
}

TEST_F(signals, next_pow2_is_the_power_of_two_at_or_above_both_arguments_and_at_least_4) {
    // Each row holds the two arguments and the expected result. The larger argument decides, in
    // either position: 17 with 3 and 3 with 17 both give 32. The last row is the largest power
    // accepted.
    const int64_t cases[][3] = {{1, 0, 4}, {0, 0, 4}, {-7, -9, 4}, {4, 0, 4},  {5, 0, 8},
                                {9, 0, 16}, {16, 0, 16}, {17, 3, 32}, {3, 17, 32},
                                {int64_t{1} << 30, 0, int64_t{1} << 30}};
    for (const auto& c : cases) EXPECT_EQ(next_pow2(st, c[0], c[1]), c[2]) << c[0] << ", " << c[1];

    // One above 2^30 would need 2^31 samples, reported as 8 * 2147483648 + 28 = 17179869212 bytes.
    EXPECT_EQ(failure_of([&] { next_pow2(st, (int64_t{1} << 30) + 1, 0); }),
              "Error: Not possible to allocate storage for signal");
    EXPECT_EQ(h.take(), "FATAL ERROR: Not possible to allocate data storage for signal\n"
                        "             Allocate signal " + std::to_string(st.signal_count) +
                            ", bytes=17179869212 (2147483648 samples)\n"
                            "             Total number of bytes reserved is 0\n");
    // No power of two in 64 signed bits reaches this argument, so the search must stop with an
    // error instead of doubling without end.
    EXPECT_EQ(failure_of([&] { next_pow2(st, INT64_MAX, 0); }), "Error: Not possible to allocate storage for signal");
}

TEST_F(signals, adding_inside_the_accumulator_changes_only_the_overlap_in_place) {
    signal_ptr acc = make(10, {1, 2, 3, 4, 5});
    const signal* before = acc.get();
    const int32_t count = st.signal_count;
    signal_ptr s = make(11, {10, 20});
    // Ownership goes in with the move and comes back with the result, so the caller must assign
    // it. Here s covers indices 11 and 12 of 10 to 14, giving 2 + 10 = 12 and 3 + 20 = 23.
    acc = add_signal(st, std::move(acc), *s);
    EXPECT_EQ(acc.get(), before);
    EXPECT_EQ(st.signal_count, count + 1);  // only s was allocated
    EXPECT_EQ(acc->start, 10);
    EXPECT_EQ(samples(*acc), (std::vector<double>{1, 12, 23, 4, 5}));
    EXPECT_EQ(samples(*s), (std::vector<double>{10, 20}));  // s stays as it was
}

TEST_F(signals, adding_outside_the_accumulator_replaces_it_by_one_covering_both) {
    struct row {
        const char* what;
        int32_t s_start;
        std::vector<double> s;
        int32_t start;
        std::vector<double> sum;
    };
    // The accumulator covers indices 10 to 12. The result runs from the smaller start to the
    // larger end, with zeros in any gap: a single sample at 14 gives indices 10 to 14, with a 0 at
    // 13.
    const row rows[] = {
        {"starts before", 8, {1, 1, 1}, 8, {1, 1, 2, 2, 3}},
        {"ends after", 11, {1, 1, 1}, 10, {1, 3, 4, 1}},
        {"wholly before, with a gap", 5, {7}, 5, {7, 0, 0, 0, 0, 1, 2, 3}},
        {"wholly after, with a gap", 14, {7}, 10, {1, 2, 3, 0, 7}},
        {"covers it on both sides", 9, {1, 1, 1, 1, 1}, 9, {1, 2, 3, 4, 1}},
    };
    for (const row& r : rows) {
        signal_ptr acc = make(10, {1, 2, 3});
        signal_ptr s = make(r.s_start, r.s);
        acc = add_signal(st, std::move(acc), *s);
        EXPECT_EQ(acc->start, r.start) << r.what;
        EXPECT_EQ(samples(*acc), r.sum) << r.what;
        // The old accumulator is released: only the new one and s remain accounted.
        EXPECT_EQ(st.bytes_in_use, bytes_at_start + acc->bytes + s->bytes) << r.what;
    }
}

TEST_F(signals, adding_to_no_accumulator_gives_a_copy) {
    signal_ptr s = make(-4, {1.5, -2.5});
    signal_ptr acc = add_signal(st, nullptr, *s);
    ASSERT_TRUE(acc);
    EXPECT_NE(acc.get(), s.get());
    EXPECT_EQ(acc->start, -4);
    EXPECT_EQ(samples(*acc), samples(*s));
}

TEST_F(signals, direct_convolution_is_the_unscaled_sum_of_products) {
    signal_ptr a = make(2, {1, 2, 3});
    signal_ptr b = make(-5, {1, -1});
    // Starts add, 2 - 5 = -3, and the samples are 1, 2 - 1, 3 - 2 and -3. Unlike convolve_signals,
    // no factor 1/fs is applied.
    signal_ptr r = convolve_direct(st, *a, *b);
    EXPECT_EQ(r->start, -3);
    EXPECT_EQ(samples(*r), (std::vector<double>{1, 1, 1, -3}));

    signal_ptr one = make(7, {2});
    signal_ptr r1 = convolve_direct(st, *one, *one);
    EXPECT_EQ(r1->start, 14);
    EXPECT_EQ(samples(*r1), (std::vector<double>{4}));
}

TEST_F(signals, spectrum_of_a_unit_sample_at_index_1_and_back) {
    signal_ptr x = make(3, {0, 1});
    signal_ptr X = signal_spectrum(st, *x, 8);
    EXPECT_EQ(X->n, 8);
    EXPECT_EQ(X->start, 3);
    const double c = std::sqrt(0.5);  // cos and sin of pi/4
    // The packed layout: first the two purely real values, at zero and at half the sampling
    // frequency, then real and imaginary parts for bins 1 to 3. Bin k of a unit sample at index 1
    // is cos(k pi/4), sin(k pi/4), so the imaginary part has a positive sign.
    const double expected[8] = {1, -1, c, c, 0, 1, -c, c};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(X->data[i], expected[i], 1e-15) << "sample " << i;

    // The spectrum is handed over, so X must not be used afterwards. The way back includes the
    // normalisation: the unit sample returns as 1, not as a multiple of it.
    signal_ptr back = spectrum_to_signal(st, std::move(X), 8);
    const double unit[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(back->data[i], unit[i], 1e-15) << "sample " << i;
}

TEST_F(signals, spectrum_refuses_lengths_the_transform_cannot_take) {
    signal_ptr x = make(0, {1, 2, 3, 4, 5});
    // 4 and 2 cannot hold the 5 samples; 12 can, but is not a power of two.
    for (int64_t N : {int64_t{4}, int64_t{2}, int64_t{12}})
        EXPECT_EQ(failure_of([&] { signal_spectrum(st, *x, N); }),
                  "Error: Time or sample index out of range in field calculation")
            << "N = " << N;
    signal_ptr X = signal_spectrum(st, *x, 8);
    EXPECT_EQ(failure_of([&] { spectrum_to_signal(st, std::move(X), 9); }),
              "Error: Time or sample index out of range in field calculation");
}

TEST_F(signals, transform_convolution_is_the_sampled_convolution_integral) {
    // 3 and 5 samples: an 8-point transform, 7 samples kept, accounted at the full length.
    const std::vector<double> av = {1, -2, 0.5};
    const std::vector<double> bv = {0.25, 3, -1, 2, 4};
    signal_ptr a = make(-3, av);
    signal_ptr b = make(10, bv);
    signal_ptr r = convolve_signals(st, a.get(), b.get());
    EXPECT_EQ(r->start, 7);
    EXPECT_EQ(r->n, 7);
    EXPECT_EQ(r->bytes, 8 * 8 + 28);
    EXPECT_EQ(r->data.size(), 8u);
    const std::vector<double> ref = reference_convolution(av, bv);
    // The integral carries the sample interval as a factor, so multiplying by fs recovers the
    // plain sum. Sample 0 is 1 * 0.25 / 100e6 = 2.5e-9 before that.
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(r->data[i] * st.fs, ref[i], 1e-14) << "sample " << i;

    // Long random signals against the definition, well past one transform block.
    const std::vector<double> lv = random_values(700, 1);
    const std::vector<double> kv = random_values(333, 2);
    signal_ptr l = make(0, lv);
    signal_ptr k = make(0, kv);
    signal_ptr big = convolve_signals(st, l.get(), k.get());
    const std::vector<double> big_ref = reference_convolution(lv, kv);
    // An ASSERT, since the loop below takes its bound from n and would read past big_ref if n were
    // larger than 700 + 333 - 1.
    ASSERT_EQ(big->n, 1032);
    for (int i = 0; i < big->n; ++i) ASSERT_NEAR(big->data[i] * st.fs, big_ref[i], 1e-12) << "sample " << i;
}

TEST_F(signals, self_convolution_transforms_the_signal_once) {
    const std::vector<double> v = {1, 2, -1, 0.5};
    signal_ptr a = make(4, v);
    const int32_t count = st.signal_count;
    signal_ptr r = convolve_signals(st, a.get(), a.get());
    // The two operands are the same object, so one spectrum serves for both; transforming a again
    // would raise the count further.
    EXPECT_EQ(st.signal_count, count + 2);  // the spectrum of a and the product
    EXPECT_EQ(r->start, 8);
    const std::vector<double> ref = reference_convolution(v, v);
    ASSERT_EQ(r->n, 7);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(r->data[i] * st.fs, ref[i], 1e-14) << "sample " << i;
}

TEST_F(signals, convolution_with_an_absent_operand_is_a_zero_signal_of_the_other) {
    signal_ptr a = make(-6, {1, 2, 3});
    signal_ptr kept;
    // The signal that is present sets start and length, whichever side it is on. No product is
    // formed, so kept must stay empty.
    signal_ptr results[] = {convolve_signals(st, a.get(), nullptr), convolve_signals(st, nullptr, a.get()),
                            convolve_with_spectrum(st, a.get(), nullptr, kept),
                            convolve_with_spectrum(st, nullptr, a.get(), kept)};
    for (const signal_ptr& r : results) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->start, -6);
        EXPECT_EQ(samples(*r), std::vector<double>(3, 0.0));
    }
    EXPECT_FALSE(kept);
    EXPECT_FALSE(convolve_signals(st, nullptr, nullptr));
}

TEST_F(signals, kept_spectrum_is_made_once_reused_and_replaced_when_too_short) {
    const std::vector<double> pulse = {1, 0.5, -0.25};
    signal_ptr b = make(2, pulse);
    signal_ptr kept;
    // Runs one product through the shared kept spectrum and releases its own signals on return, so
    // that only kept carries over between calls.
    auto check = [&](const std::vector<double>& av, int32_t start) {
        signal_ptr a = make(start, av);
        signal_ptr r = convolve_with_spectrum(st, a.get(), b.get(), kept);
        const std::vector<double> ref = reference_convolution(av, pulse);
        EXPECT_EQ(r->start, start + 2);
        ASSERT_EQ(r->n, static_cast<int32_t>(ref.size()));
        for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(r->data[i] * st.fs, ref[i], 1e-14) << i;
    };

    // The transform length follows from the sum of the sizes, 6 + 3 = 9, which rounds up to 16,
    // although the result has only 8 samples.
    check({1, 2, 3, 4, 5, 6}, 0);  // 9 samples needed: a 16-point spectrum is made
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->n, 16);
    const signal* first = kept.get();
    // Every second bin of a 16-point spectrum is a bin of the 8-point one for the same zero-padded
    // signal, so nothing needs transforming again.
    check({2, -1}, 5);  // needs 5: the longer kept spectrum serves an 8-point product
    EXPECT_EQ(kept.get(), first);
    check(random_values(20, 3), -9);  // needs 23: replaced by a 32-point spectrum
    EXPECT_EQ(kept->n, 32);
    kept.reset();
}

TEST_F(signals, decimated_convolution_keeps_every_dth_sample_on_the_global_grid) {
    struct row {
        int32_t a_start, b_start, d;
        int32_t start;   // ceiling of (a_start + b_start)/d
        int32_t first_m; // full-convolution index of output sample 0
    };
    // Output sample i stands at global index d (start + i), so first_m = d * start - (a_start +
    // b_start). In the fifth row the starts add to -6 and the ceiling of -6/4 is -1, which gives
    // -4 + 6 = 2.
    const row rows[] = {
        {3, 0, 2, 2, 1},    // the worked example: indices 1, 3, 5 and a last zero
        {4, 0, 2, 2, 0},
        {-5, 0, 2, -2, 1},  // a true ceiling for a negative start: -2.5 -> -2
        {-6, 0, 3, -2, 0},
        {-7, 1, 4, -1, 2},
        {0, 0, 1, 0, 0},    // d = 1 is the full convolution
    };
    const std::vector<double> av = {1, 2, 3, 4};
    const std::vector<double> bv = {1, -1, 0.5};
    const double scale = 0.75;
    for (const row& r : rows) {
        signal_ptr a = make(r.a_start, av);
        signal_ptr b = make(r.b_start, bv);
        signal_ptr full = convolve_direct(st, *a, *b);
        signal_ptr dec = convolve_decimated(st, *a, *b, r.d, scale);
        EXPECT_EQ(dec->start, r.start) << "d = " << r.d << ", starts " << r.a_start << ", " << r.b_start;
        // The count depends on the full length of 6 and on d, not on the starts. With d = 2 there
        // are 4 samples; from first_m = 1 they fall on 1, 3, 5 and 7, and 7 lies past the end.
        EXPECT_EQ(dec->n, 6 / r.d + 1);
        EXPECT_EQ(dec->fs, st.fs / r.d);
        for (int32_t i = 0; i < dec->n; ++i) {
            const int32_t m = r.first_m + i * r.d;
            const double want = m < full->n ? scale * full->data[m] : 0.0;
            EXPECT_EQ(dec->data[i], want) << "d = " << r.d << ", sample " << i;
        }
    }
    // A short signal against a long one, either way round, as the element pairs have them:
    // each sample is the sum of its valid terms in ascending order of a's index, scaled, bit
    // for bit (the sum formed here term by term), also where a holds an infinite value, whose
    // product with a zero beyond b would not be zero.
    // Beyond some thousand samples the ends are formed apart from the middle.
    const std::vector<double> shortv = random_values(7, 4);
    const std::vector<double> longv = random_values(61, 5);
    const std::vector<double> longerv = random_values(2500, 6);
    const std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>> operands = {
        {&shortv, &longv}, {&longv, &shortv}, {&shortv, &longerv}};
    for (const auto& [av_of, bv_of] : operands) {
        for (const int32_t d : {1, 2, 3, 8}) {
            for (const int32_t start : {-13, 0, 5}) {
                std::vector<double> a_values = *av_of;
                // Only one sample is infinite, so no sum can add infinities of opposite sign.
                if (start == 5) a_values[2] = INFINITY;
                signal_ptr a = make(start, a_values);
                signal_ptr b = make(3, *bv_of);
                const double scale = -1.25;
                signal_ptr dec = convolve_decimated(st, *a, *b, d, scale);
                const int64_t first_m = int64_t{d} * dec->start - (start + 3);
                for (int32_t i = 0; i < dec->n; ++i) {
                    const int64_t m = first_m + int64_t{d} * i;
                    double want = 0.0;
                    // Past the end the expected value stays +0.0 and is not scaled: -1.25 * 0.0
                    // would be -0.0, which the byte comparison tells apart.
                    if (m < a->n + b->n - 1) {
                        double sum = 0.0;
                        for (int64_t j = 0; j < a->n; ++j)
                            if (m - j >= 0 && m - j < b->n) sum += a->data[j] * b->data[m - j];
                        want = scale * sum;
                    }
                    // Compares bytes because == would treat 0.0 and -0.0 as equal and would reject
                    // a NaN even against itself.
                    EXPECT_EQ(std::memcmp(&dec->data[i], &want, sizeof want), 0)
                        << "d = " << d << ", start " << start << ", sizes " << a->n << ", " << b->n << ", sample " << i;
                }
            }
        }
    }
    signal_ptr a = make(0, av);
    // A step of 0 must be refused before anything is divided by d.
    EXPECT_EQ(failure_of([&] { convolve_decimated(st, *a, *a, 0, 1.0); }), "Error: Argument out of range");
}

}  // namespace
}  // namespace ekvara::testing
