// Error and warning texts of the aperture-setting commands. Each text lives once, here.
#pragma once

namespace ekvara::msg {

// Focusing
inline constexpr const char* empty_time_line = "Error: The time line must have at least one time value";
// Raised when the row count differs from the time values or when there are fewer than three
// columns; a wider matrix passes and its first three columns are read as x, y, z.
inline constexpr const char* focus_matrix_shape =
    "Error: Focus matrix must have one row for each time value and three columns";
inline constexpr const char* delay_matrix_columns =
    "Error: Delay matrix must have one column for each physical aperture element";
inline constexpr const char* delay_matrix_rows = "Error: Delay matrix must have one row for each time value";
inline constexpr const char* focus_center_needs_three = "Error: Focus center point must have three values";

// Apodization and element-level settings
inline constexpr const char* apodization_matrix_columns =
    "Error: Apodization matrix must have one column for each physical aperture element";
inline constexpr const char* apodization_matrix_rows =
    "Error: Apodization matrix must have one row for each time value";
// Shared by the weight, delay and waveform commands. The row count must equal that of the element
// numbers, which counts as 0 when that argument holds no values.
inline constexpr const char* value_matrix_rows =
    "Error: Value matrix must have one row for each element number";
// Tested after the row check, so an empty number list with a 0 x 0 waveform matrix ends here.
inline constexpr const char* waveform_needs_column = "Error: Waveform matrix must have at least one column";

// Impulse response and excitation
inline constexpr const char* impulse_needs_sample = "Error: Impulse response must have at least one sample";
inline constexpr const char* excitation_needs_sample = "Error: Excitation must have at least one sample";

}  // namespace ekvara::msg
