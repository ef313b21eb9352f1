"""The command table of the Simulator: each method's code, its arguments and their roles.

One row per m-file. Adding a command (a new constructor, say) is one row here; the method,
its signature, its keyword arguments and its help text follow from it.

Argument roles say how a Python value becomes the matrix the module reads:
  aperture  an Aperture of the same simulator, passed as its handle
  number    a scalar or a matrix, as given (a 1-D array is a row)
  row       a signal on its own (impulse response, excitation): a 1-D array is a 1 x N row
  column    a list of times or element numbers: a 1-D array is an N x 1 column
  points    points one per row, (M, 3); a single point (3,) is one row
  text      a name, as text
  show_info, get_info  the report selector of xdc_show / xdc_get, by name as their m-files
            take it ('all', 'elements', 'focus', 'apo' / 'rect', 'tri', 'focus', 'apo')

Results: "aperture" (a new Aperture), "signal" (an array and its start time in seconds),
"matrix" (an array) or None.

A setting group names what a call replaces as a whole on its aperture (the focus time line,
the apodization time line, ...): a simulator's description keeps only the last call of a
group, unless a call that reads the group's value came in between (see simulator.py).
"""
from collections import namedtuple

Command = namedtuple("Command", "name code args result kind group defaults")

# kind: "setting" changes the simulator's options, "constructor" makes an aperture, "aperture"
# changes one, "free" frees one, "query" reads without changing (calculations, reports).


def _command(name, code, args, result=None, kind="query", group=None, defaults=None):
    return Command(name, code, tuple(args), result, kind, group, defaults or {})


_A = "aperture"
_N = "number"
_POINT = "points"
_FOCUS = ("focus", _POINT)

COMMANDS = (
    # General commands
    _command("ekvara_end", 5002, []),
    _command("ekvara_debug", 5010, [("flag", _N)], kind="setting"),
    _command("set_sampling", 5020, [("fs", _N)], kind="setting"),
    _command("set_option", 5050, [("name", "text"), ("value", _N)], kind="setting"),
    # Transducers
    _command("xdc_linear_array", 1001,
             [("N", _N), ("width", _N), ("height", _N), ("kerf", _N), ("no_sub_x", _N),
              ("no_sub_y", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_2d_array", 1002,
             [("no_ele_x", _N), ("no_ele_y", _N), ("width", _N), ("height", _N), ("kerf_x", _N),
              ("kerf_y", _N), ("enabled", _N), ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS],
             "aperture", "constructor"),
    _command("xdc_focused_array", 1003,
             [("N", _N), ("width", _N), ("height", _N), ("kerf", _N), ("Rfocus", _N),
              ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_convex_array", 1004,
             [("N", _N), ("width", _N), ("height", _N), ("kerf", _N), ("Rconvex", _N),
              ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_convex_focused_array", 1005,
             [("N", _N), ("width", _N), ("height", _N), ("kerf", _N), ("Rconvex", _N),
              ("Rfocus", _N), ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_piston", 1010, [("radius", _N), ("ele_size", _N)], "aperture", "constructor"),
    _command("xdc_concave", 1011, [("radius", _N), ("focal_radius", _N), ("ele_size", _N)],
             "aperture", "constructor"),
    _command("xdc_linear_multirow", 1012,
             [("N", _N), ("width", _N), ("no_rows", _N), ("heights", _N), ("kerf_x", _N),
              ("kerf_y", _N), ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_focused_multirow", 1013,
             [("N", _N), ("width", _N), ("no_rows", _N), ("heights", _N), ("kerf_x", _N),
              ("kerf_y", _N), ("Rfocus", _N), ("no_sub_x", _N), ("no_sub_y", _N), _FOCUS],
             "aperture", "constructor"),
    _command("xdc_convex_focused_multirow", 1014,
             [("N", _N), ("width", _N), ("no_rows", _N), ("heights", _N), ("kerf_x", _N),
              ("kerf_y", _N), ("Rconvex", _N), ("Rfocus", _N), ("no_sub_x", _N), ("no_sub_y", _N),
              _FOCUS], "aperture", "constructor"),
    _command("xdc_triangles_old", 1020,
             [("corners", _N), ("apodizations", _N), ("center", _N), ("element_apodization", _N)],
             "aperture", "constructor"),
    _command("xdc_rectangles", 1021, [("rect", _N), ("center", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_lines", 1022, [("lines", _N), ("center", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_triangles", 1023, [("data", _N), ("center", _N), _FOCUS], "aperture", "constructor"),
    _command("xdc_convert", 1030, [("Th", _A)], kind="aperture"),
    _command("xdc_line_convert", 1031, [("Th", _A)], kind="aperture"),
    _command("xdc_free", 1040, [("Th", _A)], kind="free"),
    # Pulses, focusing, apodization, element settings
    _command("xdc_impulse", 1050, [("Th", _A), ("pulse", "row")], kind="aperture", group="impulse"),
    _command("xdc_excitation", 1051, [("Th", _A), ("pulse", "row")], kind="aperture", group="excitation"),
    _command("xdc_focus", 1060, [("Th", _A), ("times", "column"), ("points", _POINT)],
             kind="aperture", group="focus"),
    _command("xdc_times_focus", 1061, [("Th", _A), ("times", "column"), ("delays", _N)],
             kind="aperture", group="focus"),
    _command("xdc_dynamic_focus", 1062, [("Th", _A), ("time", _N), ("dir_zx", _N), ("dir_zy", _N)],
             kind="aperture", group="focus"),
    _command("xdc_center_focus", 1063, [("Th", _A), ("point", _POINT)], kind="aperture", group="center"),
    _command("xdc_quantization", 1065, [("Th", _A), ("step", _N)], kind="aperture", group="quantization"),
    _command("xdc_baffle", 1066, [("Th", _A), ("soft", _N)], kind="aperture", group="baffle"),
    _command("xdc_apodization", 1070, [("Th", _A), ("times", "column"), ("values", _N)],
             kind="aperture", group="apodization"),
    _command("ele_apodization", 1080, [("Th", _A), ("element_no", "column"), ("values", _N)],
             kind="aperture"),
    _command("ele_delay", 1081, [("Th", _A), ("element_no", "column"), ("delays", _N)], kind="aperture"),
    _command("ele_waveform", 1082, [("Th", _A), ("element_no", "column"), ("samples", _N)],
             kind="aperture"),
    # Reports
    _command("xdc_show", 1100, [("Th", _A), ("info", "show_info")], defaults={"info": "all"}),
    _command("xdc_get", 1101, [("Th", _A), ("info", "get_info")], "matrix", defaults={"info": "rect"}),
    # Field calculation
    _command("calc_h", 4001, [("Th", _A), ("points", _POINT)], "signal"),
    _command("calc_hp", 4002, [("Th", _A), ("points", _POINT)], "signal"),
    _command("calc_hhp", 4003, [("Th1", _A), ("Th2", _A), ("points", _POINT)], "signal"),
    _command("calc_scat", 4005, [("Th1", _A), ("Th2", _A), ("points", _POINT), ("amplitudes", "column")],
             "signal"),
    _command("calc_scat_multi", 4006,
             [("Th1", _A), ("Th2", _A), ("points", _POINT), ("amplitudes", "column")], "signal"),
    _command("calc_scat_all", 4007,
             [("Th1", _A), ("Th2", _A), ("points", _POINT), ("amplitudes", "column"), ("dec_factor", _N)],
             "signal"),
)

# A focus time line is computed when it is set, from the reference point and the quantization
# step of that moment: a call of these groups still matters once replaced if a focus call
# came after it.
READ_BY = {"center": ("focus",), "quantization": ("focus",)}

# The report selectors of xdc_show and xdc_get by name, as their m-files take them.
SHOW_INFO = ("all", "elements", "focus", "apo")
GET_INFO = {"rect": 1, "tri": 2, "focus": 4, "apo": 5}
