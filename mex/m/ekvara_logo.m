% EKVARA_LOGO  Print the Ekvara text logo.
%
%   ekvara_logo
%
%   ekvara_init(mode) with mode > 0 shows it before the banner.
%
%   Example: ekvara_logo;
function ekvara_logo()
  logo = {
    '     _____  _  __ __     __   _     ____      _    '
    '    | ____|| |/ / \ \   / /  / \   |  _ \    / \   '
    '    |  _|  | '' /   \ \ / /  / _ \  | |_) |  / _ \  '
    '    | |___ | . \    \ V /  / ___ \ |  _ <  / ___ \ '
    '    |_____||_|\_\    \_/  /_/   \_\|_| \_\/_/   \_\'
    '                                                   '
    '        )))   pulse in, echoes out   )))           '
  };
  fprintf('\n');
  for k = 1:numel(logo)
    fprintf('%s\n', logo{k});
  end
  fprintf('\n');
end
