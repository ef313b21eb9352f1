% ELE_APODIZATION  Weight the mathematical elements (rectangles) of physical elements.
%
%   ele_apodization(Th, element_no, values)
%
%   Th          aperture handle
%   element_no  M x 1 column of physical element numbers (from 1)
%   values      M x K matrix; row i holds one weight per rectangle of element
%               element_no(i), in the order the rectangles were made (K at least
%               their number; extra values are ignored)
%
%   Rows with an unknown element number or too few values are reported and
%   skipped; the other rows are applied.
%
%   Example:  ele_apodization(Th, [1; 2], [1 0.5; 0.5 1]);
function ele_apodization(Th, element_no, values)
  Mat_ekvara(1080, Th, element_no, values);
end
