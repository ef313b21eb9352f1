% ELE_DELAY  Give the mathematical elements (rectangles) of physical elements extra delays.
%
%   ele_delay(Th, element_no, delays)
%
%   Th          aperture handle
%   element_no  M x 1 column of physical element numbers (from 1)
%   delays      M x K matrix of delays [s]; row i holds one delay per rectangle of
%               element element_no(i), in the order the rectangles were made
%
%   The delays add to the rectangles' propagation times. Rows with an unknown
%   element number or too few values are reported and skipped.
%
%   Example:  ele_delay(Th, 1, [0 10e-9]);
function ele_delay(Th, element_no, delays)
  Mat_ekvara(1081, Th, element_no, delays);
end
