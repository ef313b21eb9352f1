#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (fuzz/seeds/, one small program per command), the minimized
programs of its findings (fuzz/findings/) and its dictionary (fuzz/dictionary.txt) in the byte
code that fuzz/fuzz_program.cpp decodes.

Each seed is a realistic call of one command, after the constructor that gives it an aperture,
so that the fuzzer starts from programs that get past the argument checks and mutates them
into the edges. Run from anywhere; the files are rewritten in place."""
import math
import pathlib
import struct

# The command codes in the order of fuzz_codes in fuzz/fuzz_program.cpp.
CODES = [1001, 1002, 1003, 1004, 1005, 1010, 1011, 1012, 1013, 1014, 1020, 1021, 1022, 1023,
         1030, 1031, 1040, 1050, 1051, 1060, 1061, 1062, 1063, 1065, 1066, 1070, 1080, 1081,
         1082, 1100, 1101, 4001, 4002, 4003, 4005, 4006, 4007, 5001, 5002, 5010, 5020, 5050,
         0, 1000, 1064, 4004, 5003, 2001, -1001, 1000.5, 5001.4]


def call(code, *args, nlhs=1, threads=False, clock=False):
    """One call; `threads` runs its point loops on two threads, `clock` moves the host's clock
    at every reading (the shape bits 6 and 7)."""
    shape = (nlhs << 4) | len(args) | (0x40 if threads else 0) | (0x80 if clock else 0)
    return bytes([CODES.index(code), shape]) + b"".join(args)


def num(x):
    return bytes([1]) + struct.pack("<d", x)


def num_as(x, host_class):
    """A scalar given in another host class (the order of host_class in fuzz_program.cpp)."""
    classes = ["double", "single", "int32", "uint8", "logical", "complex", "sparse", "struct", "char"]
    return bytes([1 | (classes.index(host_class) << 4)]) + struct.pack("<d", x)


def handle(k=0):
    return bytes([2, k])


def mat(rows):
    """A matrix given row by row; stored column-major as raw doubles."""
    m, n = len(rows), len(rows[0]) if rows else 0
    values = [rows[i][j] for j in range(n) for i in range(m)]
    return bytes([3, m, n, 1]) + b"".join(struct.pack("<d", v) for v in values)


def text(s):
    b = s.encode()
    return bytes([4, len(b)]) + b


FOCUS = mat([[0, 0, 0.04]])
POINTS = mat([[0, 0, 0.03], [0.002, 0, 0.04], [-0.003, 0.001, 0.05]])
PULSE = mat([[math.sin(2 * math.pi * k / 20) for k in range(40)]])
RECT = [1, -1e-4, -2.5e-3, 0, -1e-4, 2.5e-3, 0, 1e-4, 2.5e-3, 0, 1e-4, -2.5e-3, 0, 1, 2e-4, 5e-3, 0, 0, 0]

LINEAR = call(1001, num(8), num(2e-4), num(5e-3), num(5e-5), num(1), num(2), FOCUS)
CONSTRUCTORS = {
    "xdc_linear_array": LINEAR,
    "xdc_2d_array": call(1002, num(4), num(3), num(4e-4), num(4e-4), num(5e-5), num(5e-5),
                         mat([[1] * 3] * 4), num(1), num(1), FOCUS),
    "xdc_focused_array": call(1003, num(8), num(2e-4), num(5e-3), num(5e-5), num(0.03), num(1), num(3), FOCUS),
    "xdc_convex_array": call(1004, num(8), num(2e-4), num(5e-3), num(5e-5), num(0.05), num(1), num(2), FOCUS),
    "xdc_convex_focused_array": call(1005, num(8), num(2e-4), num(5e-3), num(5e-5), num(0.05), num(0.03),
                                     num(1), num(3), FOCUS),
    "xdc_piston": call(1010, num(3e-3), num(1e-3)),
    "xdc_concave": call(1011, num(3e-3), num(0.03), num(1e-3)),
    "xdc_linear_multirow": call(1012, num(6), num(2e-4), num(3), mat([[1e-3, 2e-3, 1e-3]]), num(5e-5),
                                num(5e-5), num(1), num(1), FOCUS),
    "xdc_focused_multirow": call(1013, num(6), num(2e-4), num(3), mat([[1e-3, 2e-3, 1e-3]]), num(5e-5),
                                 num(5e-5), num(0.03), num(1), num(1), FOCUS),
    "xdc_convex_focused_multirow": call(1014, num(6), num(2e-4), num(3), mat([[1e-3, 2e-3, 1e-3]]), num(5e-5),
                                        num(5e-5), num(0.05), num(0.03), num(1), num(1), FOCUS),
    "xdc_rectangles": call(1021, mat([RECT]), mat([[0, 0, 0]]), FOCUS),
}

T = handle(0)
SETTINGS = {
    "xdc_convert": call(1030, T),
    "xdc_line_convert": call(1031, T),
    "xdc_free": call(1040, T),
    "xdc_impulse": call(1050, T, PULSE),
    "xdc_excitation": call(1051, T, PULSE),
    "xdc_focus": call(1060, T, mat([[0], [2e-6]]), mat([[0, 0, 0.03], [0, 0, 0.05]])),
    "xdc_times_focus": call(1061, T, mat([[0]]), mat([[k * 1e-8 for k in range(8)]])),
    "xdc_dynamic_focus": call(1062, T, num(0), num(0.1), num(0)),
    "xdc_center_focus": call(1063, T, mat([[0, 0.001, 0]])),
    "xdc_quantization": call(1065, T, num(1e-9)),
    "xdc_baffle": call(1066, T, num(1)),
    "xdc_apodization": call(1070, T, mat([[0], [1e-6]]), mat([[1] * 8, [0.5] * 8])),
    "ele_apodization": call(1080, T, mat([[1], [2]]), mat([[0.5], [0.7]])),
    "ele_delay": call(1081, T, mat([[1], [2]]), mat([[1e-7], [2e-7]])),
    "ele_waveform": call(1082, T, mat([[1]]), PULSE),
    "xdc_show": call(1100, T, num(0)),
    "xdc_get_rect": call(1101, T, num(1)),
    "xdc_get_focus": call(1101, T, num(4)),
    "calc_h": call(4001, T, POINTS, nlhs=2),
    "calc_hp": call(1050, T, PULSE) + call(4002, T, POINTS, nlhs=2),
    "calc_hhp": call(4003, T, T, POINTS, nlhs=2),
    "calc_scat": call(4005, T, T, POINTS, mat([[1], [2], [0.5]]), nlhs=2),
    "calc_scat_multi": call(4006, T, T, POINTS, mat([[1], [2], [0.5]]), nlhs=2),
    "calc_scat_all": call(4007, T, T, POINTS, mat([[1], [2], [0.5]]), num(2), nlhs=2),
}

# Fields of the numerically integrated elements: triangles and bounding-line elements, made by
# conversion and given directly, with every calculation, the time lines of focus and
# apodization, accurate timing and attenuation. Then the point loops on two threads (eight
# points and more share them) and the progress lines of a long calculation.
POINTS8 = mat([[0.001 * (k - 4), 0.0005 * (k % 3), 0.02 + 0.003 * k] for k in range(8)])
AMPS8 = mat([[1 + 0.1 * k] for k in range(8)])
TRIANGLE_ROWS = [[1, -1e-3, -1e-3, 0, 1e-3, -1e-3, 0, 1e-3, 1e-3, 0, 1],
                 [1, -1e-3, -1e-3, 0, 1e-3, 1e-3, 0, -1e-3, 1e-3, 0, 0.8]]
# A 2 mm square bounded by y = -1 mm (region above), y = 1 mm (below), x = -1 mm (right of it)
# and x = 1 mm (left of it): element number, line element, slope, vertical, intercept, side.
SQUARE_LINES = [[1, 1, 0, 0, -1e-3, 1], [1, 1, 0, 0, 1e-3, 0], [1, 1, 0, 1, -1e-3, 0], [1, 1, 0, 1, 1e-3, 1]]
INTEGRATED = {
    "tri_converted": LINEAR + call(1030, T),
    "lines_converted": LINEAR + call(1031, T),
    "xdc_triangles": call(1023, mat(TRIANGLE_ROWS), mat([[0, 0, 0]]), FOCUS),
    "xdc_lines": call(1022, mat(SQUARE_LINES), mat([[0, 0, 0]]), FOCUS),
}
CALCS = {
    "calc_h": call(4001, T, POINTS, nlhs=2),
    "calc_hp": call(1050, T, PULSE) + call(1051, T, PULSE) + call(4002, T, POINTS, nlhs=2),
    "calc_hhp": call(4003, T, T, POINTS, nlhs=2),
    "calc_scat": call(4005, T, T, POINTS, mat([[1], [2], [0.5]]), nlhs=2),
    "calc_scat_multi": call(4006, T, T, POINTS, mat([[1], [2], [0.5]]), nlhs=2),
    "calc_scat_all": call(4007, T, T, POINTS, mat([[1], [2], [0.5]]), num(2), nlhs=2),
}
ATTENUATION = (call(5050, text("use_att"), num(1)) + call(5050, text("att"), num(50)) +
               call(5050, text("freq_att"), num(5e-5)) + call(5050, text("att_f0"), num(3e6)))
# The converted arrays have 32 triangles or 16 line elements: the calculations of two
# apertures take them at one point, within the fuzz programs' bound on a call's work.
ONE_POINT = {
    "calc_hhp": call(4003, T, T, mat([[0.002, 0, 0.04]]), nlhs=2),
    "calc_scat": call(4005, T, T, mat([[0.002, 0, 0.04]]), mat([[2]]), nlhs=2),
    "calc_scat_multi": call(4006, T, T, mat([[0.002, 0, 0.04]]), mat([[2]]), nlhs=2),
    "calc_scat_all": call(4007, T, T, mat([[0.002, 0, 0.04]]), mat([[2]]), num(2), nlhs=2),
}
FIELDS = {f"{a}_{c}": aperture + (ONE_POINT.get(c, calc) if a.endswith("converted") else calc)
          for a, aperture in INTEGRATED.items() for c, calc in CALCS.items()}
FIELDS.update({
    "xdc_triangles_old": call(1020, mat([TRIANGLE_ROWS[0][1:10]]), mat([[1]]), mat([[0, 0, 0]]), num(1))
                         + call(4001, T, POINTS, nlhs=2),
    "tri_time_lines": INTEGRATED["tri_converted"] + SETTINGS["xdc_apodization"] + SETTINGS["xdc_focus"]
                      + call(4002, T, POINTS, nlhs=2),
    "lines_time_lines": INTEGRATED["lines_converted"] + SETTINGS["xdc_times_focus"] + SETTINGS["ele_apodization"]
                        + SETTINGS["ele_delay"] + SETTINGS["ele_waveform"] + call(4002, T, POINTS, nlhs=2),
    "tri_accurate_time": call(5050, text("accurate_time_calc"), num(1)) + INTEGRATED["tri_converted"]
                         + ONE_POINT["calc_hhp"],
    "lines_attenuation": ATTENUATION + INTEGRATED["lines_converted"] + call(4002, T, POINTS, nlhs=2),
    "tri_attenuation_scat": ATTENUATION + INTEGRATED["xdc_triangles"]
                            + call(4005, T, T, POINTS, mat([[1], [2], [0.5]]), nlhs=2),
    "soft_baffle_near": LINEAR + call(1066, T, num(1)) + call(5050, text("accurate_time_calc"), num(1))
                        + call(4001, T, mat([[0, 0, 2e-4], [0.003, 0, 1e-3]]), nlhs=2),
    "threads_tri_calc_h": INTEGRATED["xdc_triangles"] + call(4001, T, POINTS8, nlhs=2, threads=True),
    "threads_lines_calc_hp": INTEGRATED["xdc_lines"] + call(4002, T, POINTS8, nlhs=2, threads=True),
    "threads_calc_h": LINEAR + call(4001, T, POINTS8, nlhs=2, threads=True),
    "threads_calc_hp": LINEAR + call(1050, T, PULSE) + call(4002, T, POINTS8, nlhs=2, threads=True),
    "threads_calc_hhp_att": ATTENUATION + LINEAR + call(4003, T, T, POINTS8, nlhs=2, threads=True),
    "threads_calc_scat": LINEAR + call(4005, T, T, POINTS8, AMPS8, nlhs=2, threads=True),
    "threads_calc_scat_att": ATTENUATION + LINEAR + call(4005, T, T, POINTS8, AMPS8, nlhs=2, threads=True),
    "threads_calc_scat_multi": LINEAR + call(4006, T, T, POINTS8, AMPS8, nlhs=2, threads=True),
    "threads_calc_scat_multi_att": ATTENUATION + LINEAR + call(4006, T, T, POINTS8, AMPS8, nlhs=2, threads=True),
    "threads_calc_scat_all": LINEAR + call(4007, T, T, POINTS8, AMPS8, num(2), nlhs=2, threads=True),
    "progress_calc_h": call(5050, text("show_times"), num(1)) + LINEAR
                       + call(4001, T, POINTS8, nlhs=2, clock=True),
    "progress_calc_scat_multi": call(5050, text("show_times"), num(1)) + LINEAR
                                + call(4006, T, T, POINTS8, AMPS8, nlhs=2, threads=True, clock=True),
})

GENERAL = {
    "ekvara_end_init": call(5002) + call(5001, num(-1)),
    "ekvara_debug": call(5010, num(1)) + LINEAR + call(4001, handle(0), POINTS),
    "set_sampling": call(5020, num(50e6)) + LINEAR + call(4001, handle(0), POINTS),
    "set_option_c": call(5050, text("c"), num(1480)) + LINEAR + call(4001, handle(0), POINTS),
    "set_option_att": call(5050, text("use_att"), num(1)) + call(5050, text("freq_att"), num(5e-5))
                     + call(5050, text("att_f0"), num(3e6)) + LINEAR + call(4002, handle(0), POINTS),
    "set_option_triangles": call(5050, text("use_triangles"), num(1)) + LINEAR + call(4001, handle(0), POINTS),
    "set_option_lines": call(5050, text("use_lines"), num(1)) + LINEAR + call(4001, handle(0), POINTS),
}


# Minimized programs of what the fuzzer found, kept as regression cases: text read as the
# character codes of a count and a size (a convex array of 97 x 97 x 97 rectangles, minutes of
# work), a complex focus point read by its real part, and a triangle with a corner 6.8e38 m
# away seen from a point 1e-12 m off the line of its near edge (its response, beyond any
# 32-bit sample index, was taken as that of a 1.1 m sliver, whose integrals never converge:
# minutes of reports, now refused before any work).
FINDINGS = {
    "text_as_count": call(1004, text("abc"), num(1e-6), num(6.9e179), text("aaaaaaaaaaaaaaaaaa"),
                          text("aaaaaaaaaaaaaaaaaa"), text("aaaaaaaaaaaaaaaaaa"), text("aaaaaaaaaaaaaaaaaa"),
                          text("aaaaaaaaaaaaaaaaaa")),
    "complex_focus": call(1001, num(8), num(2e-4), num(5e-3), num(5e-5), num(1), num(2),
                          bytes([3 | (5 << 4), 1, 3, 1]) + struct.pack("<3d", 0, 0, 0.04)),
    "char_handle_calc": LINEAR + call(4001, num_as(48, "char"), POINTS, nlhs=2),
    "far_triangle_corner": call(1023, mat([[1, -1e-3, 6.8056473384191546e38, 0, 1e-3, -1.113843264660459, 0,
                                             1e-3, 1e-3, 0, 1]]), mat([[0, 0, 0]]), FOCUS)
                           + call(4001, handle(0), mat([[1e-3 + 1e-12, 9e-3, 17e-3]]), threads=True),
}


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "fuzz"
    seeds = root / "seeds"
    seeds.mkdir(parents=True, exist_ok=True)
    for old in seeds.iterdir():
        old.unlink()
    for name, program in CONSTRUCTORS.items():
        (seeds / f"{name}.bin").write_bytes(program + call(4001, handle(0), POINTS))
    for name, program in SETTINGS.items():
        (seeds / f"{name}.bin").write_bytes(LINEAR + program)
    for name, program in {**GENERAL, **FIELDS}.items():
        (seeds / f"{name}.bin").write_bytes(program)
    findings = root / "findings"
    findings.mkdir(exist_ok=True)
    for name, program in FINDINGS.items():
        (findings / f"{name}.bin").write_bytes(program)

    # Dictionary: every command code as the raw double an explicit code (op 0xff) or a raw
    # scalar takes, and the option names as texts.
    lines = ["# Command codes and option names of the fuzz byte code (made by scripts/make_fuzz_corpus.py)"]
    for code in CODES:
        raw = struct.pack("<d", code)
        lines.append('code_%s="\\xff\\x00%s"' % (str(code).replace("-", "m").replace(".", "_"),
                                                 "".join("\\x%02x" % b for b in raw)))
    for name in ["use_att", "att", "freq_att", "att_f0", "debug", "accurate_time_calc", "show_times",
                 "use_rectangles", "use_triangles", "use_lines", "c", "fs"]:
        lines.append('option_%s="\\x04\\x%02x%s"' % (name, len(name), name))
    (root / "dictionary.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
