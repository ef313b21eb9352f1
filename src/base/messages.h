// Error texts shared by several commands. Texts that belong to one command live beside it.
#pragma once

namespace ekvara::msg {

// inline gives all source files that include this header the same pointer object, so no separate
// definition is needed.
inline constexpr const char* no_arguments =
    "Internal Error 1: Mat_ekvara must be called with at least one argument";
inline constexpr const char* not_initialised =
    "Error: You must call ekvara_init as the first procedure to initialize ekvara";
inline constexpr const char* illegal_main_code =
    "Internal Error 3: Illegal main_code found in Mat_ekvara.";
// This text and the next two share error number 4; only the module name at the end tells them
// apart.
inline constexpr const char* illegal_transducer_code =
    "Internal Error 4: Illegal function_code found in Mat_ekvara, module Transducer commands.";
inline constexpr const char* illegal_field_code =
    "Internal Error 4: Illegal function_code found in Mat_ekvara, module Field calculation.";
inline constexpr const char* illegal_general_code =
    "Internal Error 4: Illegal function_code found in Mat_ekvara, module General commands.";
// The trailing blank is needed: require_args appends its wording directly.
inline constexpr const char* too_few_prefix = "Internal Error 5: Too few parameters to ";

inline constexpr const char* aperture_not_defined = "Ekvara error: This aperture has not been defined";
// Separate from the text above because the aperture table keeps an empty slot for a freed handle.
inline constexpr const char* aperture_freed =
    "Ekvara error: This aperture has been freed and is not defined";

// scalar_arg throws this for zero values or null data; a wrong class gets the text built in
// numeric_arg instead.
inline constexpr const char* argument_not_numeric = "Error: Argument is empty or not numeric";
// int_arg extends this with the command, argument and limits, but only when its caller passes no
// range_error.
inline constexpr const char* argument_out_of_range = "Error: Argument out of range";
inline constexpr const char* option_out_of_range = "Error: Option value out of range";

inline constexpr const char* no_memory = "Error: Not enough memory for this command";
inline constexpr const char* no_signal_storage = "Error: Not possible to allocate storage for signal";
// Thrown through fail_index_out_of_range, for instance when sample_index gets t = 30 s at fs = 100
// MHz: 3000000000 exceeds 2147483647.
inline constexpr const char* index_out_of_range =
    "Error: Time or sample index out of range in field calculation";

inline constexpr const char* bad_c_or_fs =
    "Error: Speed of sound and sampling frequency must be positive and finite";
inline constexpr const char* points_need_three_columns =
    "Error: Field points must be given as a matrix with three columns";
inline constexpr const char* points_not_finite = "Error: Field point coordinates must be finite";
inline constexpr const char* point_at_rect_centre =
    "Error: Field point coincides with the centre of a rectangle";
inline constexpr const char* focus_needs_three = "Error: Focus point must have three values";

}  // namespace ekvara::msg
