// calc_h, calc_hp and calc_hhp through the dispatch: the result layout, the pulse
// convolutions, attenuation, points without a response, the checks and the time report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/point_response.h"
#include "field_fixture.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;
using testing::field_column;
using testing::field_points;
using testing::expect_same_samples;

// Each test gets its own simulator and host, so a test may alter signals, apodization or settings
// freely. The array starts with one-sample pulses of value 1, zero delays and unit apodization,
// which means that calc_hp is the bare response scaled by 1/fs twice until a test sets other
// pulses.
struct field_commands : ::testing::Test {
    simulator st;
    fake_host h;
    int32_t array = 0;  // three elements of two rectangles each along x

    void SetUp() override {
        testing::init_quiet(st, h);
        std::vector<physical_element> els;
        for (int i = 0; i < 3; ++i) {
            // The element centres lie at x = -0.6, 0 and 0.6 mm. The refusal test depends on these
            // values: its point (-0.6, -1, 0) mm has to hit a rectangle centre of the first
            // element exactly.
            const double x = (i - 1) * 0.6e-3;
            els.push_back(testing::element_of(
                {testing::flat_rect({x, -1e-3, 0}, 0.5e-3, 2e-3), testing::flat_rect({x, 1e-3, 0}, 0.5e-3, 2e-3)},
                {x, 0, 0}));
        }
        array = testing::make_field_aperture(st, std::move(els));
    }
    // The handle is used as an index without a check, so it must belong to an aperture that is
    // still registered.
    aperture& ap(int32_t handle) { return *st.apertures[handle]; }
    // Replaces a pulse by one that starts at sample 0. The signal is made with the length of v
    // before the samples are copied in, so that its sample count, its data and the bytes counted
    // in the simulator agree. The old pulse is released, so the byte count moves by the difference
    // in length.
    void set_signal(signal_ptr& s, const std::vector<double>& v) {
        s = new_signal(st, static_cast<int64_t>(v.size()), 0);
        s->data = v;
    }
    // The response of `handle` at P as calc_h returns it for that point alone.
    field_column h_at(int32_t handle, const point3& P) {
        // The samples include the zero row that calc_h adds at the end. It does no harm in later
        // convolutions, since expect_same_samples treats samples outside a column as zero.
        return testing::run_field(st, h, {4001.0, double(handle), field_points({P})});
    }
};

TEST_F(field_commands, columns_share_one_sample_axis_with_a_zero_row_after_the_latest_end) {
    // The two points differ by about 25 mm in depth, so their responses start at clearly different
    // samples and the joint axis has to be padded.
    const point3 near{1e-3, 0, 20e-3}, far{-2e-3, 1e-3, 45e-3};
    // Read before the two reference responses are made. They stay alive to the end of the test, so
    // the last check can demand exactly their bytes on top of this value and nothing left over
    // from the commands.
    const int64_t before = st.bytes_in_use;
    const signal_ptr h_near = point_response(st, ap(array), near);
    const signal_ptr h_far = point_response(st, ap(array), far);

    ASSERT_TRUE(h.call(st, {4001.0, double(array), field_points({near})}));
    // A copy, because the next call puts its own results in the host.
    const testing::result_matrix one = h.results.at(0);
    ASSERT_EQ(one.rows, static_cast<std::size_t>(h_near->n) + 1);
    ASSERT_EQ(one.cols, 1u);
    // Exact equality is right here: both sides are the same sample index divided by the same
    // sampling frequency.
    EXPECT_EQ(h.results.at(1)(0, 0), h_near->start / st.fs);
    for (int32_t j = 0; j < h_near->n; ++j) EXPECT_EQ(one(j, 0), h_near->data[j]);
    EXPECT_EQ(one(one.rows - 1, 0), 0.0);

    ASSERT_TRUE(h.call(st, {4001.0, double(array), field_points({far, near})}));
    const testing::result_matrix two = h.results.at(0);
    // The axis runs from the earliest start to one row past the latest end. With starts 1300 and
    // 2900 and lengths 20 and 30, s_min is 1300, e_max is 2930 and there are 1631 rows; row 1630
    // is the zero row.
    const int64_t s_min = std::min(h_near->start, h_far->start);
    const int64_t e_max = std::max(h_near->start + h_near->n, h_far->start + h_far->n);
    ASSERT_EQ(two.rows, static_cast<std::size_t>(e_max - s_min + 1));
    EXPECT_EQ(h.results.at(1)(0, 0), s_min / st.fs);
    int32_t col = 0;
    // Same order as the points in the call, with the later response first, so a column follows its
    // point and not its arrival time.
    for (const signal* s : {h_far.get(), h_near.get()}) {
        for (int64_t row = 0; row < static_cast<int64_t>(two.rows); ++row) {
            // Turns a row of the joint axis into an index of this response. In the example above,
            // row 1600 is sample 0 of the response that starts at 2900, and the rows before it
            // must be zero.
            const int64_t j = row - (s->start - s_min);
            const double expected = (j >= 0 && j < s->n) ? s->data[j] : 0.0;
            ASSERT_EQ(two(row, col), expected) << "column " << col << " row " << row;
        }
        ++col;
    }
    EXPECT_EQ(st.bytes_in_use, before + h_near->bytes + h_far->bytes);
}

TEST_F(field_commands, calc_hp_is_the_response_convolved_with_impulse_and_excitation) {
    const std::vector<double> impulse{0.2, 1.0, -0.6, 0.1}, excitation{1.0, -1.0, 0.5};
    set_signal(ap(array).impulse, impulse);
    set_signal(ap(array).excitation, excitation);
    // One point on the axis and one to the side and closer, so that responses of different shape
    // are tested.
    for (const point3 P : {point3{0, 0, 30e-3}, point3{4e-3, 2e-3, 12e-3}}) {
        const field_column hc = h_at(array, P);
        // Read after the pulses are set and calc_h has run, so only bytes kept by calc_hp could
        // change it.
        const int64_t before = st.bytes_in_use;
        const field_column hp = testing::run_field(st, h, {4002.0, double(array), field_points({P})});
        EXPECT_EQ(st.bytes_in_use, before);
        // Each convolution is the sampled convolution integral, a sum times 1/fs.
        field_column expected;
        // Both pulses start at sample 0, so the convolution leaves the start of the response where
        // it was.
        expected.start = hc.start;
        expected.samples = testing::direct_convolution(testing::direct_convolution(hc.samples, impulse), excitation);
        for (double& v : expected.samples) v /= st.fs * st.fs;
        expect_same_samples(hp, expected, 1e-12, "calc_hp");
    }
}

TEST_F(field_commands, calc_hhp_convolves_transmit_and_receive_responses_with_both_pulses) {
    const std::vector<double> impulse{0.5, 1.0, 0.25}, excitation{1.0, -0.5};
    set_signal(ap(array).impulse, impulse);
    set_signal(ap(array).excitation, excitation);
    std::vector<physical_element> els;
    els.push_back(testing::element_of({testing::flat_rect({2e-3, 0, 0}, 1e-3, 1e-3)}, {2e-3, 0, 0}));
    const int32_t other = testing::make_field_aperture(st, std::move(els));
    const std::vector<double> rx_impulse{1.0, 0.3};
    set_signal(ap(other).impulse, rx_impulse);
    // For two apertures the pulse is the transmit impulse response and excitation convolved with
    // the receive impulse response. The receive aperture keeps its one-sample excitation of value
    // 1.
    const std::vector<double> p2 = testing::direct_convolution(rx_impulse, testing::direct_convolution(impulse, excitation));

    const point3 P{1e-3, 0.5e-3, 25e-3};
    const field_column h_tx = h_at(array, P);
    const field_column h_rx = h_at(other, P);
    struct row {
        int32_t receive;
        // Refers to h_tx or h_rx instead of copying; both outlive the loop below.
        const field_column& h2;
        std::vector<double> pulse;
    };
    // One handle twice: the response convolved with itself and the aperture's pulses.
    const std::vector<double> self_pulse =
        testing::direct_convolution(impulse, testing::direct_convolution(impulse, excitation));
    for (const row& r : {row{array, h_tx, self_pulse}, row{other, h_rx, p2}}) {
        const int64_t before = st.bytes_in_use;
        const field_column hhp =
            testing::run_field(st, h, {4003.0, double(array), double(r.receive), field_points({P})});
        EXPECT_EQ(st.bytes_in_use, before);
        field_column expected;
        // Sample i of one response times sample j of the other lands at i + j, so the two starts
        // add: 1600 and 1600 give 3200.
        expected.start = h_tx.start + r.h2.start;
        // Five sample runs are joined here: two responses, two impulse responses and one
        // excitation. That takes four convolutions, and each brings one factor 1/fs, hence the
        // fourth power below.
        expected.samples = testing::direct_convolution(testing::direct_convolution(h_tx.samples, r.h2.samples), r.pulse);
        // Three sampled convolution integrals: (h1 * h2), then the two pulse convolutions.
        for (double& v : expected.samples) v /= st.fs * st.fs * st.fs * st.fs;
        expect_same_samples(hhp, expected, 1e-11, r.receive == array ? "same handle" : "two apertures");
    }
}

TEST_F(field_commands, an_element_waveform_enters_every_calculation_but_the_spatial_response) {
    const point3 P{0.5e-3, 0, 18e-3};
    // With the other two elements at zero, the whole field comes from the element that gets the
    // waveform. Otherwise the sum would mix parts with and without it, and one convolution of the
    // total could not predict the result.
    ap(array).apodization_line[0].values = {1.0, 0.0, 0.0};  // the first element alone
    const field_column h_plain = h_at(array, P);
    const field_column hp_plain = testing::run_field(st, h, {4002.0, double(array), field_points({P})});

    const std::vector<double> waveform{1.0, 2.0, -1.0};
    set_signal(ap(array).physical[0].excitation, waveform);
    // The waveform is placed directly in the element, so the flags of the element and of the
    // aperture are set by hand as well.
    ap(array).physical[0].own_excitation = 1;
    ap(array).individual_excitation = 1;
    // A tolerance of zero demands identical samples, not merely close ones.
    expect_same_samples(h_at(array, P), h_plain, 0.0, "calc_h ignores element waveforms");
    // The waveform is applied as a plain sum of products, without 1/fs.
    field_column expected = hp_plain;
    expected.samples = testing::direct_convolution(hp_plain.samples, waveform);
    const field_column hp = testing::run_field(st, h, {4002.0, double(array), field_points({P})});
    expect_same_samples(hp, expected, 1e-12, "calc_hp with the element's waveform");
}

TEST_F(field_commands, constant_attenuation_scales_by_the_loss_along_the_path) {
    st.use_att = 1;
    st.att = 50.0;  // dB/m
    st.freq_att = 0.0;
    // This is ln(10)/20, which turns a loss in dB into the exponent of an amplitude factor. For 50
    // dB/m over 30 mm the loss is 1.5 dB and the expected ratio is exp(-0.1727), about 0.841.
    const double K = 0.11512925465;
    for (const point3 P : {point3{0, 0, 30e-3}, point3{10e-3, 0, 60e-3}}) {
        // The path is measured from the array centre, while each rectangle has a slightly
        // different distance to the point. The tolerance of 5e-4 below leaves room for that
        // spread.
        const double r = distance(P, point3{0, 0, 0});
        st.use_att = 0;
        // Sums are compared because a constant loss scales the whole signal, so the ratio does not
        // depend on how the samples are laid out in each result.
        const double plain = testing::run_field(st, h, {4002.0, double(array), field_points({P})}).sum();
        st.use_att = 1;
        const double attenuated = testing::run_field(st, h, {4002.0, double(array), field_points({P})}).sum();
        EXPECT_NEAR(attenuated / plain, std::exp(-st.att * K * r), 5e-4);
    }
}

TEST_F(field_commands, calc_h_with_attenuation_returns_the_full_transform_in_integral_units) {
    const point3 P{0, 0, 30e-3};
    st.use_att = 1;
    // Both loss terms are zero, so the attenuated path runs but must give back the plain response.
    // What remains to be tested is its length and its scale.
    st.att = 0.0;
    st.freq_att = 0.0;
    const signal_ptr plain = point_response(st, ap(array), P);
    ASSERT_TRUE(h.call(st, {4001.0, double(array), field_points({P})})) << h.error;
    // The transform holds the response convolved with itself in length: 2 n - 1 samples.
    int64_t N = 4;
    while (N < 2 * plain->n - 1) N *= 2;
    const testing::result_matrix& m = h.results.at(0);
    // For n = 20 the transform needs at least 39 samples, so N doubles from 4 to 64 and the result
    // has 65 rows with the closing zero row.
    ASSERT_EQ(m.rows, static_cast<std::size_t>(N + 1));
    EXPECT_EQ(h.results.at(1)(0, 0), plain->start / st.fs);
    // The transform leaves rounding errors even where the response is zero, so the tolerance is
    // taken from the peak and not from each sample.
    double peak = 0.0;
    for (int32_t j = 0; j < plain->n; ++j) peak = std::max(peak, std::fabs(plain->data[j]));
    for (int64_t j = 0; j < N; ++j) {
        const double expected = j < plain->n ? plain->data[j] / st.fs : 0.0;
        ASSERT_NEAR(m(j, 0), expected, 1e-12 * peak / st.fs) << j;
    }
}

TEST_F(field_commands, points_without_a_response) {
    ap(array).apodization_line[0].values = {0.0, 0.0, 0.0};
    // Read while the impulse response still has one sample; the check further down counts from
    // here.
    const int64_t before = st.bytes_in_use;
    // calc_h: no column has a signal, one zero row from time 0.
    ASSERT_TRUE(h.call(st, {4001.0, double(array), field_points({{0, 0, 0.02}, {0, 0, 0.03}})}));
    EXPECT_EQ(h.results.at(0).rows, 1u);
    EXPECT_EQ(h.results.at(0).cols, 2u);
    EXPECT_EQ(h.results.at(0).data, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(h.results.at(1)(0, 0), 0.0);
    // calc_hp and calc_hhp: the pulse convolved with no response is a zero signal of the
    // pulse's span.
    set_signal(ap(array).impulse, {1.0, 2.0, 3.0});
    for (const std::vector<arg>& args :
         {std::vector<arg>{4002.0, double(array), field_points({{0, 0, 0.02}})},
          std::vector<arg>{4003.0, double(array), double(array), field_points({{0, 0, 0.02}})}}) {
        ASSERT_TRUE(h.call(st, args)) << h.error;
        const testing::result_matrix& m = h.results.at(0);
        // The one-sample excitation adds no length. calc_hp gives the three pulse samples plus the
        // zero row, 4 rows; calc_hhp uses the impulse response twice, 3 + 3 - 1 = 5 samples plus
        // the zero row, 6 rows.
        EXPECT_EQ(m.rows, args[0].values[0] == 4002.0 ? 4u : 6u);
        for (double v : m.data) EXPECT_EQ(v, 0.0);
        EXPECT_EQ(h.results.at(1)(0, 0), 0.0);
    }
    EXPECT_EQ(st.bytes_in_use, before + 8 * 2);  // the longer impulse response only

    // Beyond 30 us the elements are switched off: the far point's column is zero and does
    // not stretch the sample axis.
    ap(array).apodization_line[0].values = {1.0, 1.0, 1.0};
    // At 1540 m/s the 20 mm point is reached after about 13 us, before this entry takes over, and
    // the 80 mm point after about 52 us, well after it.
    insert_apodization_entry(ap(array), apodization_entry{30e-6, {0.0, 0.0, 0.0}});
    const point3 near{0, 0, 20e-3};
    const field_column alone = h_at(array, near);
    // The silent point comes first, so a start time taken simply from the first column would show
    // up as a wrong axis.
    ASSERT_TRUE(h.call(st, {4001.0, double(array), field_points({{0, 0, 80e-3}, near})}));
    const field_column far_col = testing::result_column(h, 0, st.fs);
    const field_column near_col = testing::result_column(h, 1, st.fs);
    for (double v : far_col.samples) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(near_col.start, alone.start);
    EXPECT_EQ(near_col.samples, alone.samples);
}

TEST_F(field_commands, bad_calls_end_with_their_error_and_change_nothing) {
    const arg good = field_points({{0, 0, 0.02}});
    // Makes an aperture without elements and frees it at once. Its slot still counts in the table,
    // so the last index is a handle that was valid and no longer is.
    ASSERT_TRUE(h.call(st, {1040.0, double(testing::make_field_aperture(st, {}))}));  // a freed slot
    const int32_t freed = st.n_apertures() - 1;
    struct row {
        std::vector<arg> args;
        double c, fs;
        std::string error;
    };
    const double c = 1540, fs = 100e6, nan = std::nan("");
    // Each row carries its own speed of sound and sampling frequency, so the faulty settings are
    // tested with otherwise good arguments. The point 1e9 m away would need a sample index of
    // about 6.5e13.
    const row rows[] = {
        {{4001.0, double(array)}, c, fs, "Internal Error 5: Too few parameters to calculate spatial impulse response"},
        {{4002.0, double(array)}, c, fs, "Internal Error 5: Too few parameters to calculate emitted ultrasound field"},
        {{4003.0, double(array), double(array)}, c, fs, "Internal Error 5: Too few parameters to calculate pulse-echo field"},
        {{4001.0, double(array), good}, 0.0, fs, "Error: Speed of sound and sampling frequency must be positive and finite"},
        {{4002.0, double(array), good}, c, nan, "Error: Speed of sound and sampling frequency must be positive and finite"},
        {{4003.0, double(array), double(array), good}, c, -fs, "Error: Speed of sound and sampling frequency must be positive and finite"},
        {{4001.0, 99.0, good}, c, fs, "Ekvara error: This aperture has not been defined"},
        {{4003.0, double(array), double(freed), good}, c, fs, "Ekvara error: This aperture has been freed and is not defined"},
        {{4001.0, double(array), arg::rows_of({{0, 0.02}})}, c, fs, "Error: Field points must be given as a matrix with three columns"},
        {{4002.0, double(array), arg::cell()}, c, fs, "Error: calc_hp: points must be a real number or matrix, not cell"},
        {{4001.0, double(array), arg::str("abc")}, c, fs, "Error: calc_h: points must be a real number or matrix, not char"},
        {{4001.0, double(array), arg::rows_of({{0, 0, 0.02}, {0, nan, 0.02}})}, c, fs, "Error: Field point coordinates must be finite"},
        {{4003.0, double(array), double(array), arg::rows_of({{0, 0, INFINITY}})}, c, fs, "Error: Field point coordinates must be finite"},
        // The centre of a rectangle of the first element, after a good point.
        {{4002.0, double(array), arg::rows_of({{0, 0, 0.02}, {-0.6e-3, -1e-3, 0}})}, c, fs, "Error: Field point coincides with the centre of a rectangle"},
        {{4001.0, double(array), arg::rows_of({{0, 0, 1e9}})}, c, fs, "Error: Time or sample index out of range in field calculation"},
    };
    for (const row& r : rows) {
        st.c = r.c;
        st.fs = r.fs;
        // Some rows fail only at their second point, after work on the first. The unchanged byte
        // count shows that this work is released on the error path too.
        const int64_t before = st.bytes_in_use;
        EXPECT_FALSE(h.call(st, r.args));
        EXPECT_EQ(h.error, r.error);
        EXPECT_EQ(st.bytes_in_use, before) << r.error;
        // A refused call must report through the error alone and print nothing.
        EXPECT_EQ(h.take(), "");
    }
    st.c = c;
    st.fs = fs;
    // A point at the centre of an element switched off is no error.
    ap(array).apodization_line[0].values = {0.0, 1.0, 1.0};
    // Nearly the point that calc_hp refused above, but the element it touches now has zero
    // apodization and is left out before its distance matters.
    EXPECT_TRUE(h.call(st, {4001.0, double(array), arg::rows_of({{-0.6e-3, -1e-3, 0}})})) << h.error;
}

TEST_F(field_commands, time_used_is_reported_with_each_command_s_own_padding) {
    st.show_times = 1;
    h.clock_step = 1;  // every reading of the clock is one second later
    struct row {
        std::vector<arg> args;
        int blanks;
    };
    const arg points = field_points({{0, 0, 0.02}, {0, 0, 0.03}});
    for (const row& r : {row{{4001.0, double(array), points}, 21}, row{{4002.0, double(array), points}, 25},
                         row{{4003.0, double(array), double(array), points}, 33}}) {
        // Empties the printed text, so that the comparison below sees the output of this call
        // only.
        h.take();
        ASSERT_TRUE(h.call(st, r.args)) << h.error;
        // Start, two points, end: three seconds.
        EXPECT_EQ(h.take(), "\n 3 seconds used for the calculation" + std::string(r.blanks, ' ') + "\n");
    }
    // With a clock that stands still no time passes, and no report is printed although show_times
    // is still set.
    h.clock_step = 0;
    ASSERT_TRUE(h.call(st, {4001.0, double(array), points}));
    EXPECT_EQ(h.take(), "");
}

TEST_F(field_commands, debug_mode_names_each_command_first) {
    st.debug = 1;
    const arg P = field_points({{0, 0, 0.02}});
    struct row {
        std::vector<arg> args;
        std::string text;
    };
    for (const row& r : {row{{4001.0, double(array), P}, "Calculating h. Calling calc_h"},
                         row{{4002.0, double(array), P}, "Calculating emitted ultrasound field. Calling calc_hp"},
                         row{{4003.0, double(array), double(array), P}, "Calculating h*h*p. Calling calc_hhp"}}) {
        ASSERT_TRUE(h.call(st, r.args)) << h.error;
        const std::string first = "Ekvara debug message: " + r.text + " \n";
        // Only the beginning is compared, so a command may print more after its name in debug
        // mode.
        EXPECT_EQ(h.take().substr(0, first.size()), first);
    }
}

}  // namespace
}  // namespace ekvara
