// calc_scat (4005) and calc_scat_multi (4006): the received signal of a scatterer phantom,
// summed and per receiving element.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "aperture/aperture.h"
#include "aperture/simulator.h"
#include "scat_fixture.h"
#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

const double fs = 100e6;

void set_option(simulator& st, fake_host& h, const char* name, double v) {
    ASSERT_TRUE(h.call(st, {5050.0, arg::str(name), v})) << h.error;
}

// Attenuation of 1.5 dB/cm at the centre frequency, and with frequency_dependent also
// 0.5 dB/(MHz cm) around 5 MHz.
void attenuation_on(simulator& st, fake_host& h, bool frequency_dependent = true) {
    set_option(st, h, "att", 0.3 * 100 * 5);
    if (frequency_dependent) {
        set_option(st, h, "freq_att", 0.5 * 100 / 1e6);
        set_option(st, h, "att_f0", 5e6);
    }
    set_option(st, h, "use_att", 1);
}

const std::vector<point3> phantom = {
    {1e-3, 0.5e-3, 20e-3}, {-2e-3, 0.0, 35e-3}, {0.5e-3, -1e-3, 60e-3}, {3e-3, 0.2e-3, 45e-3}};
const std::vector<double> phantom_amps = {1.0, -0.7, 2.5, 0.4};

TEST(calc_scat, equal_scatterers_of_opposite_amplitude_cancel) {
    for (bool att : {false, true}) {
        for (double code : {4005.0, 4006.0}) {
            SCOPED_TRACE(::testing::Message() << "code " << code << " attenuation " << att);
            simulator st;
            fake_host h;
            init_quiet(st, h);
            if (att) attenuation_on(st, h);
            const int32_t a = scat_array(st, h, 3);
            const point3 p{1e-3, 0.0, 30e-3};
            ASSERT_TRUE(h.call(st, {code, double(a), double(a), field_points({p}), arg::column({1.0})})) << h.error;
            ASSERT_GT(peak(result_column(h, 0, fs)), 0.0);
            ASSERT_TRUE(h.call(st, {code, double(a), double(a), field_points({p, p}), arg::column({1.0, -1.0})}))
                << h.error;
            for (double v : h.results[0].data) ASSERT_EQ(v, 0.0);
        }
    }
}

// One scatterer is the pulse-echo field at its position, scaled by its amplitude.
TEST(calc_scat, one_scatterer_is_calc_hhp_times_amplitude) {
    for (bool att : {false, true}) {
        for (bool same : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "attenuation " << att << " one aperture " << same);
            simulator st;
            fake_host h;
            init_quiet(st, h);
            if (att) attenuation_on(st, h);
            const int32_t tx = scat_array(st, h, 4);
            const int32_t rx = same ? tx : scat_array(st, h, 3, 3);
            const point3 p{2e-3, 1e-3, 25e-3};
            ASSERT_TRUE(h.call(st, {4003.0, double(tx), double(rx), field_points({p})})) << h.error;
            field_column expected = result_column(h, 0, fs);
            for (double& v : expected.samples) v *= -1.75;
            ASSERT_TRUE(h.call(st, {4005.0, double(tx), double(rx), field_points({p}), arg::column({-1.75})}))
                << h.error;
            EXPECT_EQ(h.results[0].cols, 1u);
            EXPECT_EQ(h.results[0].rows + 1, expected.samples.size());  // calc_hhp has the extra row
            expect_same_samples(result_column(h, 0, fs), expected, 1e-9);
        }
    }
}

TEST(calc_scat_multi, one_element_receiver_gives_calc_scat_and_a_zero_row) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t tx = scat_array(st, h, 4);
    const int32_t rx = scat_array(st, h, 1, 3);
    ASSERT_TRUE(h.call(st, {4005.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
        << h.error;
    const result_matrix single = h.results[0];
    const double start = h.results[1](0, 0);
    ASSERT_TRUE(h.call(st, {4006.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
        << h.error;
    const result_matrix& multi = h.results[0];
    ASSERT_EQ(multi.cols, 1u);
    ASSERT_EQ(multi.rows, single.rows + 1);
    EXPECT_EQ(h.results[1](0, 0), start);
    for (std::size_t i = 0; i < single.rows; ++i) ASSERT_EQ(multi(i, 0), single(i, 0)) << "row " << i;
    EXPECT_EQ(multi(single.rows, 0), 0.0);
}

// The receive elements together are the whole receiving aperture, with the apodization of
// every time-line entry; the transmit side keeps the full apodization, also when the two
// sides are one aperture. (Frequency-dependent attenuation depends on each signal's own path
// length, so it would break the sum; the frequency-independent kind goes through the same
// attenuated convolution and keeps it.)
TEST(calc_scat_multi, receive_elements_sum_to_calc_scat) {
    for (bool att : {false, true}) {
        for (bool same : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "attenuation " << att << " one aperture " << same);
            simulator st;
            fake_host h;
            init_quiet(st, h);
            if (att) attenuation_on(st, h, false);
            const int32_t tx = scat_array(st, h, 4);
            const int32_t rx = same ? tx : scat_array(st, h, 5, 3);
            const int n_rx = same ? 4 : 5;
            std::vector<double> weights(2 * n_rx);  // two entries (rows), column-major
            for (int e = 0; e < n_rx; ++e) {
                weights[2 * e] = 0.5 + 0.25 * e;
                weights[2 * e + 1] = 1.5 - 0.3 * e;
            }
            weights[2 * (n_rx - 1)] = 0.0;  // an element that receives nothing early on
            ASSERT_TRUE(h.call(st, {1070.0, double(rx), arg::column({0.0, 30e-6}), arg::matrix(2, n_rx, weights)}))
                << h.error;
            const int64_t bytes = st.bytes_in_use;

            ASSERT_TRUE(h.call(st, {4005.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
                << h.error;
            const field_column whole = result_column(h, 0, fs);
            ASSERT_TRUE(h.call(st, {4006.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
                << h.error;
            ASSERT_EQ(h.results[0].cols, std::size_t(n_rx));
            field_column sum = result_column(h, 0, fs);
            for (int e = 1; e < n_rx; ++e) {
                const field_column t = result_column(h, e, fs);
                for (std::size_t i = 0; i < sum.samples.size(); ++i) sum.samples[i] += t.samples[i];
            }
            EXPECT_EQ(sum.start, whole.start);
            expect_same_samples(sum, whole, 1e-9);
            EXPECT_EQ(st.bytes_in_use, bytes);
        }
    }
}

void expect_same_line(const std::vector<apodization_entry>& a, const std::vector<apodization_entry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].values, b[i].values);
    }
}

// The masking line is swapped into the receiving aperture only for the duration of the call;
// a failure part-way (here a later scatterer at the centre of a receive rectangle, found while
// the mask is in place) must still give the aperture its own line back.
TEST(calc_scat_multi, receive_apodization_is_restored_after_success_and_failure) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t tx = scat_array(st, h, 4);
    const int32_t rx = scat_array(st, h, 5, 3);
    ASSERT_TRUE(h.call(st, {1070.0, double(rx), arg::column({0.0, 20e-6}),
                            arg::rows_of({{1, 0.5, 0.25, 2, 1}, {0.3, 0.6, 0.9, 1.2, 1.5}})}))
        << h.error;
    const aperture& ap = *st.apertures[rx];
    const std::vector<apodization_entry> own = ap.apodization_line;
    const int16_t fixed = ap.apodization_fixed;
    const int64_t bytes = st.bytes_in_use;

    ASSERT_TRUE(h.call(st, {4006.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
        << h.error;
    const result_matrix good = h.results[0];
    expect_same_line(ap.apodization_line, own);

    // Receive element 2 is not the first one handled, so elements before it are already done.
    const point3 centre = ap.physical[1].rects[0].center;
    const std::vector<point3> failing = {phantom[0], centre, phantom[2]};
    EXPECT_FALSE(h.call(st, {4006.0, double(tx), double(rx), field_points(failing), arg::column({1.0, 1.0, 1.0})}));
    EXPECT_EQ(h.error, "Error: Field point coincides with the centre of a rectangle");
    expect_same_line(ap.apodization_line, own);
    EXPECT_EQ(ap.apodization_fixed, fixed);
    EXPECT_EQ(st.bytes_in_use, bytes);

    // The aperture still calculates exactly as before the failure.
    ASSERT_TRUE(h.call(st, {4006.0, double(tx), double(rx), field_points(phantom), arg::column(phantom_amps)}))
        << h.error;
    EXPECT_EQ(h.results[0].data, good.data);
}

TEST(scattering_commands, refuse_bad_arguments_before_any_change) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string too_few_scat = "Internal Error 5: Too few parameters to calculate scattered field";
    const std::string too_few_all =
        "Internal Error 5: Too few parameters to calculate ultrasound field from all elements";
    const std::string amplitudes = "Error: Amplitude vector must have one value for each scatterer";
    const std::string decimation = "Error: Decimation factor must be at least 1";
    const arg two_points = field_points({{0, 0, 20e-3}, {1e-3, 0, 30e-3}});
    struct row {
        std::vector<arg> args;
        std::string error;
    };
    const std::vector<row> rows = {
        {{4005.0, 0.0, 0.0, two_points}, too_few_scat},
        {{4006.0, 0.0, 0.0, two_points}, too_few_scat},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1})}, too_few_all},
        {{4005.0, 0.0, 0.0, two_points, arg::column({1})}, amplitudes},
        {{4006.0, 0.0, 0.0, two_points, arg::empty()}, amplitudes},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1}), 1.0}, amplitudes},
        {{4005.0, 0.0, 0.0, two_points, arg::cell()}, "Error: calc_scat: amplitudes must be a real number or matrix, not cell"},
        {{4006.0, 0.0, 0.0, two_points, arg::column({1, nan})}, "Error: calc_scat_multi: amplitudes must be finite (no NaN or Inf)"},
        {{4007.0, 0.0, 0.0, two_points, arg::column({inf, 1}), 1.0}, "Error: calc_scat_all: amplitudes must be finite (no NaN or Inf)"},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), 0.0}, decimation},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), 0.49}, decimation},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), -3.0}, decimation},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), nan}, decimation},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), inf}, decimation},
        {{4007.0, 0.0, 0.0, two_points, arg::column({1, 1}), 1e12},
         "Error: Argument out of range: calc_scat_all: dec_factor must be an integer from -2147483648 to 2147483647"},
        {{4007.0, 0.0, 7.0, two_points, arg::column({1, 1}), 1.0}, "Ekvara error: This aperture has not been defined"},
    };
    simulator st;
    fake_host h;
    init_quiet(st, h);
    scat_array(st, h, 2);
    st.calc_kind = 1;
    const int64_t bytes = st.bytes_in_use;
    for (const row& r : rows) {
        SCOPED_TRACE(r.error);
        EXPECT_FALSE(h.call(st, r.args));
        EXPECT_EQ(h.error, r.error);
        EXPECT_EQ(st.calc_kind, 1);
        EXPECT_EQ(st.bytes_in_use, bytes);
    }
    // Amplitudes are read as the first M values of whatever shape holds enough of them, and a
    // decimation factor of 0.5 rounds to 1.
    EXPECT_TRUE(h.call(st, {4005.0, 0.0, 0.0, two_points, arg{1.0, 2.0, 3.0}})) << h.error;
    EXPECT_TRUE(h.call(st, {4007.0, 0.0, 0.0, two_points, arg{1.0, 2.0}, 0.5})) << h.error;
}

// calc_scat and calc_scat_multi set the calculation kind (it decides whether element
// waveforms are convolved in); calc_scat_all applies them always and leaves it alone.
TEST(scattering_commands, calculation_kind) {
    simulator st;
    fake_host h;
    init_quiet(st, h);
    const int32_t a = scat_array(st, h, 2);
    const arg p = field_points({{0, 0, 20e-3}});
    ASSERT_TRUE(h.call(st, {4005.0, double(a), double(a), p, arg::column({1})}));
    EXPECT_EQ(st.calc_kind, 3);
    ASSERT_TRUE(h.call(st, {4006.0, double(a), double(a), p, arg::column({1})}));
    EXPECT_EQ(st.calc_kind, 4);
    st.calc_kind = 1;
    ASSERT_TRUE(h.call(st, {4007.0, double(a), double(a), p, arg::column({1}), 1.0}));
    EXPECT_EQ(st.calc_kind, 1);
}

TEST(scattering_commands, time_used_reports) {
    struct row {
        std::vector<arg> extra;
        double code;
        int blanks;
    };
    const std::vector<row> rows = {{{}, 4005.0, 26}, {{}, 4006.0, 1}, {{1.0}, 4007.0, 31}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        simulator st;
        fake_host h;
        h.clock_step = 2;  // two seconds pass at every reading of the clock
        init_quiet(st, h);
        const int32_t a = scat_array(st, h, 2);
        ASSERT_TRUE(h.call(st, {5050.0, arg::str("show_times"), 1.0}));
        std::vector<arg> args = {r.code, double(a), double(a), field_points({{0, 0, 20e-3}, {0, 0, 25e-3}}),
                                 arg::column({1, 1})};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        h.take();
        ASSERT_TRUE(h.call(st, args)) << h.error;
        const std::string text = h.take();
        const std::regex report("\n [0-9]+ seconds used for the calculation {" + std::to_string(r.blanks) + "}\n$");
        EXPECT_TRUE(std::regex_search(text, report)) << text;
    }
    // Without show_times nothing at all is printed.
    simulator st;
    fake_host h;
    h.clock_step = 2;
    init_quiet(st, h);
    const int32_t a = scat_array(st, h, 2);
    h.take();
    ASSERT_TRUE(h.call(st, {4005.0, double(a), double(a), field_points({{0, 0, 20e-3}}), arg::column({1})}));
    EXPECT_EQ(h.take(), "");
}

}  // namespace
}  // namespace ekvara::testing
