// Error texts of the transducer constructors. The focus-point text is shared with the
// focusing commands and lives in base/messages.h (msg::focus_needs_three).
#pragma once

namespace ekvara::msg {

// User-defined element matrices.
inline constexpr const char* element_matrix_empty = "Error: Element matrix is empty";
inline constexpr const char* element_matrix_few_columns = "Error: Element matrix has too few columns";
inline constexpr const char* illegal_physical_number = "Error: Illegal physical element number in element matrix";
// Element numbers 1, 1, 2 in successive rows keep each element's rows together; 1, 2, 1 splits
// element 1 and is the case this text describes.
inline constexpr const char* element_rows_not_consecutive = "Error: Rows of one physical element must be consecutive";
inline constexpr const char* element_matrix_not_finite = "Error: Element matrix contains a value that is not finite";
inline constexpr const char* illegal_line_element_number =
    "Error: Illegal line element number in element matrix";
inline constexpr const char* line_rows_not_consecutive = "Error: Rows of one line element must be consecutive";
// The count is by triangle, not by physical element: an element made of three triangles needs
// three values.
inline constexpr const char* apodization_vector_short =
    "Error: Apodization vector must have one value for each triangle";
inline constexpr const char* apodization_not_finite = "Error: Apodization values must be finite";
inline constexpr const char* center_needs_three = "Error: Center point must have three values";
// Four physical elements call for a 4 x 3 matrix, unlike the single point of three values in the
// text above.
inline constexpr const char* center_matrix_shape =
    "Error: Center matrix must have one row for each physical element and three columns";

// Parametric constructors.
inline constexpr const char* count_below_one = "Error: Number of elements, rows and sub-elements must be at least 1";
inline constexpr const char* heights_too_short = "Error: Heights vector must have one value for each row";
// With NX = 2 and NY = 2 the matrix needs four values, such as 1, 1, 1, 0.
inline constexpr const char* enable_too_short = "Error: Enable matrix must have NX times NY values";
inline constexpr const char* geometry_undefined = "Error: Transducer geometry is undefined for these parameters";
inline constexpr const char* size_and_radius = "Error: Element size must be positive and the radius finite";
// A rim of radius r lies on a sphere of radius R only while r <= R; beyond that R*R - r*r is
// negative and the depth has no real value.
inline constexpr const char* concave_beyond_sphere = "Error: Concave transducer extends beyond its sphere";

}  // namespace ekvara::msg
