// Host commands for the apodization time line (1070) and the element-level settings:
// weights (1080), extra delays (1081) and own waveforms (1082).
#include <cstddef>
#include <utility>
#include <vector>

#include "aperture/aperture_commands.h"
#include "aperture/aperture_messages.h"
#include "aperture/aperture_table.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/print.h"
#include "signal/signal.h"

namespace ekvara {
namespace {

// Physical element number k of argument `numbers` (from 1) as an index into ap.physical,
// or -1 when the value is no element of this aperture (NaN, huge, below 1 or above N).
long element_index(const aperture& ap, double number) {
    const double e = round_half_up(number);
    if (!fits_int32(e) || e <= 0.0 || e > static_cast<double>(ap.physical.size())) return -1;
    return static_cast<long>(e) - 1;
}

// Rows of argument `numbers`: its row count, none when it holds no values.
std::size_t row_count(const matrix_view& numbers) { return numbers.empty() ? 0 : numbers.rows; }

enum class element_value { apodization, delay };

// Row i of `values` as the weights or delays of `elements`, in array order; a row shorter
// than the elements are many is reported and changes nothing.
template <typename element_kind>
void set_row_values(const simulator& st, std::vector<element_kind>& elements, const matrix_view& values,
                    std::size_t i, bool weights) {
    if (values.cols < elements.size()) {
        if (weights)
            host_printf(st, "Ekvara error: Not enough values to set mathematical element apodization\n");
        else
            host_printf(st, "Ekvara error: Not enough values to set mathematical element delay\n");
        return;
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (weights)
            elements[k].apodization = values(i, k);
        else
            elements[k].delay = values(i, k);
    }
}

// 1080 and 1081: row i gives the mathematical elements of one physical element their
// weights or delays, in array order. Bad rows are reported and skipped; the rest go on.
void set_element_values(simulator& st, const command_args& a, element_value what) {
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const matrix_view numbers = matrix_arg(a, 2);
    const matrix_view values = finite_matrix_arg(a, 3);
    const std::size_t m = row_count(numbers);
    if (values.rows != m) throw host_error(msg::value_matrix_rows);

    const bool weights = what == element_value::apodization;
    for (std::size_t i = 0; i < m; ++i) {
        const long e = element_index(ap, numbers[i]);
        if (e < 0) {
            if (weights)
                host_printf(st, "Ekvara error: Illegal element number when setting mathematical element apodization\n");
            else
                host_printf(st, "Ekvara error: Illegal element number when setting mathematical element delay\n");
            continue;
        }
        // The first kind of mathematical element the physical element holds gets the values;
        // an element without any is left alone.
        physical_element& pe = ap.physical[static_cast<std::size_t>(e)];
        if (!pe.rects.empty())
            set_row_values(st, pe.rects, values, i, weights);
        else if (!pe.line_elements.empty())
            set_row_values(st, pe.line_elements, values, i, weights);
    }
}

}  // namespace

// 1070: xdc_apodization(handle, times M x 1, weights M x n_physical).
void cmd_xdc_apodization(simulator& st, const command_args& a) {
    debug_message(st, "Setting apodization time line. Calling xdc_apodization");
    require_args(a, 4, "set apodization time line");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const matrix_view times = finite_matrix_arg(a, 2);
    const matrix_view weights = finite_matrix_arg(a, 3);
    const std::size_t n = ap.physical.size();
    if (weights.cols != n) throw host_error(msg::apodization_matrix_columns);
    // The calculation always looks up the entry in force, so the line may never be empty.
    if (times.empty()) throw host_error(msg::empty_time_line);
    if (weights.rows != times.rows) throw host_error(msg::apodization_matrix_rows);

    std::vector<apodization_entry> entries(times.rows);
    for (std::size_t i = 0; i < times.rows; ++i) {
        entries[i].time = times[i];
        entries[i].values.resize(n);
        for (std::size_t j = 0; j < n; ++j) entries[i].values[j] = weights(i, j);
    }
    // Storage first, so that nothing after the old line goes can fail.
    ap.apodization_line.reserve(entries.size());
    ap.apodization_line.clear();
    for (apodization_entry& entry : entries) insert_apodization_entry(ap, std::move(entry));
}

// 1080: ele_apodization(handle, element numbers M x 1, weights M x K).
void cmd_ele_apodization(simulator& st, const command_args& a) {
    debug_message(st, "Setting apodization for mathematical elements. Calling ele_apodization");
    require_args(a, 4, "set apodization for mathematical elements");
    set_element_values(st, a, element_value::apodization);
}

// 1081: ele_delay(handle, element numbers M x 1, delays M x K, s).
void cmd_ele_delay(simulator& st, const command_args& a) {
    debug_message(st, "Setting delay values for mathematical elements. Calling ele_delay");
    require_args(a, 4, "set delay for mathematical elements");
    set_element_values(st, a, element_value::delay);
}

// 1082: ele_waveform(handle, element numbers M x 1, waveforms M x S). Each named element
// drives with its own waveform of S samples from sample 0 instead of the aperture's
// excitation; a waveform given again replaces the earlier one. Every new waveform exists
// before the first one is stored, so that running out of memory changes nothing.
void cmd_ele_waveform(simulator& st, const command_args& a) {
    debug_message(st, "Setting waveform for physical elements. Calling ele_waveform");
    require_args(a, 4, "set waveform for physical elements");
    aperture& ap = lookup_aperture(st, scalar_arg(a, 1));
    const matrix_view numbers = matrix_arg(a, 2);
    const matrix_view waves = finite_matrix_arg(a, 3);
    const std::size_t m = row_count(numbers);
    if (waves.rows != m) throw host_error(msg::value_matrix_rows);
    if (waves.cols == 0) throw host_error(msg::waveform_needs_column);

    std::vector<std::pair<std::size_t, signal_ptr>> waveforms;  // element index, its waveform
    waveforms.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        const long e = element_index(ap, numbers[i]);
        if (e < 0) {
            host_printf(st, "Ekvara error: Illegal element number when setting physical element waveform\n");
            continue;
        }
        signal_ptr wave = new_signal(st, static_cast<int64_t>(waves.cols), 0);
        for (std::size_t k = 0; k < waves.cols; ++k) wave->data[k] = waves(i, k);
        waveforms.emplace_back(static_cast<std::size_t>(e), std::move(wave));
    }
    for (auto& [e, wave] : waveforms) {
        ap.individual_excitation = 1;
        physical_element& el = ap.physical[e];
        el.excitation = std::move(wave);
        el.own_excitation = 1;
    }
}

}  // namespace ekvara
