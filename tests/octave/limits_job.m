% Requests far beyond memory, run by ctest under a limit of the address space (ulimit -v): each
% ends with the module's allocation error or a clear size error, never with a killed process,
% and the module stays usable. Not a test_ script: it needs the limit around it.
function limits_job()
  error_of(@() ekvara_end());
  ekvara_init(-1);
  no_memory = 'Mat_ekvara: Error: Not enough memory for this command';
  no_signal = 'Mat_ekvara: Error: Not possible to allocate storage for signal';
  f = [0 0 0.04];
  Th = xdc_linear_array(4, 2e-4, 5e-3, 5e-5, 1, 1, f);
  % A 10^6 x 10^6 element array: a count beyond 32 bits, refused before anything is stored.
  assert(error_of(@() xdc_2d_array(1e6, 1e6, 1e-4, 1e-4, 0, 0, 1, 1, 1, f)), no_signal);
  % 10^6 elements of 10^3 x 10^3 rectangles: a count beyond 32 bits, refused before storage.
  assert(error_of(@() xdc_linear_array(1e6, 1e-5, 1e-3, 0, 1e3, 1e3, f)), no_signal);
  % 10^8 rectangles: storage of some ten gigabytes, refused when it cannot be had.
  assert(any(strcmp(error_of(@() xdc_linear_array(1e8, 1e-6, 1e-3, 0, 1, 1, f)), {no_memory, no_signal})));
  % An excitation of 3 x 10^8 samples: beyond the size of one signal.
  assert(error_of(@() xdc_excitation(Th, zeros(1, 3e8))), no_signal);
  % A field whose common time axis spans 10 km: a result of ten gigabytes.
  assert(error_of(@() calc_h(Th, [0 0 0.01; 0 0 1e4])), no_memory);
  % calc_h on 10^8 field points: the points alone fill most of the space left.
  P = zeros(1e8, 3);
  P(:, 3) = 0.03;
  assert(error_of(@() calc_h(Th, P)), no_memory);
  clear P;
  % Afterwards the module answers as before.
  h = calc_h(Th, [0 0 0.03]);
  assert(any(h(:)));
  ekvara_end();
end
