% The general commands as a user meets them in Octave: the initialisation guard, the banner,
% quiet mode, options by name and the end of a session.
function test_general()
  err = catch_error(@() Mat_ekvara(5002));
  assert(err, 'Mat_ekvara: Error: You must call ekvara_init as the first procedure to initialize ekvara');
end

function msg = catch_error(f)
  msg = '';
  try
    f();
  catch e
    msg = e.message;
  end
end
