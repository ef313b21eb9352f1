"""The Simulator as a Python user runs it: physics of the field and scattering commands,
the module's texts, per-object state and the refusal of bad input."""
import contextlib
import gc
import io

import numpy as np
import pytest

import ekvara
from conftest import FS, hann

C = 1540.0


def captured(action):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        action()
    return out.getvalue()


def test_on_axis_response_of_one_rectangle_is_area_fs_over_2_pi_r(sim):
    w, hgt, z = 0.4e-3, 0.3e-3, 0.04
    rect = [[1, -w / 2, -hgt / 2, 0, -w / 2, hgt / 2, 0, w / 2, hgt / 2, 0, w / 2, -hgt / 2, 0, 1, w, hgt, 0, 0, 0]]
    Th = sim.xdc_rectangles(rect, [0, 0, 0], [0, 0, 0.05])
    h, t0 = sim.calc_h(Th, [0, 0, z])
    assert h.shape[1] == 1 and h.flags.f_contiguous
    k = np.flatnonzero(h)
    assert len(k) == 1 and h[-1, 0] == 0
    assert round((t0 + k[0] / FS) * FS) == np.ceil(z / C * FS)
    assert h[k[0], 0] == pytest.approx(w * hgt * FS / (2 * np.pi * z), rel=2e-3)
    # Off the axis the time integral is still area / (2 pi r).
    P = np.array([5e-3, 3e-3, 0.06])
    h, _ = sim.calc_h(Th, P)
    assert h.sum() / FS == pytest.approx(w * hgt / (2 * np.pi * np.linalg.norm(P)), rel=3e-3)


def test_calc_hp_and_calc_hhp_are_convolutions_of_calc_h(sim, array16):
    imp = np.sin(2 * np.pi * 4e6 * np.arange(30) / FS) * np.hanning(30)
    ex = np.sin(2 * np.pi * 4e6 * np.arange(25) / FS)
    points = np.array([[0, 0, 0.02], [2e-3, 0, 0.03], [-4e-3, 1e-3, 0.045]])
    h, th = sim.calc_h(array16, points)
    hp, tp = sim.calc_hp(array16, points)
    assert hp.shape[1] == 3 and tp == pytest.approx(th, abs=1e-15)
    for j in range(3):
        expected = np.convolve(np.convolve(h[:-1, j], imp), ex) / FS**2
        np.testing.assert_allclose(hp[:len(expected), j], expected, atol=1e-10 * abs(expected).max())
    hhp, thhp = sim.calc_hhp(array16, array16, points[1])
    h1, t1 = sim.calc_h(array16, points[1])
    h1 = h1[:-1, 0]
    expected = np.convolve(np.convolve(np.convolve(h1, h1), imp), np.convolve(imp, ex)) / FS**4
    assert thhp == pytest.approx(2 * t1, abs=1e-15)
    np.testing.assert_allclose(hhp[:len(expected), 0], expected, atol=1e-10 * abs(expected).max())


def test_scattering_commands_agree_with_the_pulse_echo_field(sim):
    N = 8
    Th = sim.xdc_linear_array(N, 0.3e-3, 5e-3, 0.05e-3, 1, 3, [0, 0, 0.03])
    sim.xdc_impulse(Th, np.sin(2 * np.pi * 5e6 * np.arange(40) / FS) * hann(40))
    sim.xdc_excitation(Th, np.sin(2 * np.pi * 5e6 * np.arange(20) / FS))
    points = np.array([[0, 0, 0.02], [1e-3, 0, 0.03], [-2e-3, 1e-3, 0.04]])
    amps = np.array([1, -0.5, 2])
    hhp, t1 = sim.calc_hhp(Th, Th, points[1])
    v, t2 = sim.calc_scat(Th, Th, points[1], [3])
    assert t2 == t1 and v.shape == (hhp.shape[0] - 1, 1)
    np.testing.assert_allclose(v[:, 0], 3 * hhp[:-1, 0], atol=1e-9 * abs(hhp).max())
    # The signals of every pair: N*N columns, symmetric for one aperture both ways; the sum
    # over one transmit element's receivers is that element's calc_scat_multi column sum.
    every, s1 = sim.calc_scat_all(Th, Th, points, amps, 1)
    assert every.shape[1] == N * N
    pairs = every.reshape(every.shape[0], N, N, order="F")
    np.testing.assert_allclose(pairs, pairs.transpose(0, 2, 1), atol=1e-9 * abs(every).max())
    half, s2 = sim.calc_scat_all(Th, Th, points, amps, 2)
    first = round(s2 * FS) - round(s1 * FS)
    np.testing.assert_allclose(half[:-1], every[first:first + 2 * (half.shape[0] - 1):2], atol=1e-12 * abs(every).max())
    with pytest.raises(ekvara.EkvaraError, match="^Error: Decimation factor must be at least 1$"):
        sim.calc_scat_all(Th, Th, points, amps, 0)


def test_printed_texts_and_errors_are_the_modules_own():
    banner = captured(lambda: ekvara.Simulator(mode=0))
    assert banner.startswith("      " + "*" * 62 + "\n")
    assert "      *" + "E K V A R A".center(60) + "*\n" in banner
    assert "Version %s" % ekvara.__version__ in banner
    sim = ekvara.Simulator(mode=-1)
    Th = sim.xdc_piston(5e-3, 1e-3)
    report = captured(lambda: sim.xdc_show(Th, "focus"))
    assert report.startswith("Aperture name: ") and "Time line for focusing:" in report
    sim.ekvara_debug(1)
    assert captured(lambda: sim.ekvara_debug(1)) == "Ekvara debug message: Setting debug flag \n"
    text = captured(lambda: pytest.raises(ekvara.EkvaraError, sim.set_option, "no_such", 1))
    assert text == "Ekvara debug message: Setting option in program \nTrying to set option: no_such \n"
    with pytest.raises(ekvara.EkvaraError) as failure:
        sim.set_option("no_such", 1)
    assert str(failure.value) == "Error: Option not found in program"
    with pytest.raises(ekvara.EkvaraError) as failure:
        sim.ekvara_init(0)
    assert str(failure.value) == "Ekvara error: Ekvara already initialized. Call ekvara_end before reinitializing."
    sim.ekvara_end()
    assert Th.freed
    with pytest.raises(ekvara.EkvaraError, match="^Error: You must call ekvara_init as the first"):
        sim.set_sampling(50e6)


def test_two_simulators_do_not_see_each_others_apertures():
    one, two = ekvara.Simulator(mode=-1), ekvara.Simulator(mode=-1, c=1500)
    a = one.xdc_piston(5e-3, 1e-3)
    b = two.xdc_linear_array(4, 0.3e-3, 5e-3, 0.05e-3, 1, 1, [0, 0, 0.02])
    assert a.handle == b.handle == 0
    with pytest.raises(ekvara.EkvaraError, match="^Ekvara error: This aperture has not been defined$"):
        one.calc_h(b, [0, 0, 0.03])
    assert one.xdc_get(a, "rect").shape[1] != two.xdc_get(b, "rect").shape[1]
    # The speed of sound of one simulator is not the other's: the arrival differs.
    b_in_one = one.xdc_linear_array(4, 0.3e-3, 5e-3, 0.05e-3, 1, 1, [0, 0, 0.02])
    assert one.calc_h(b_in_one, [0, 0, 0.03])[1] != two.calc_h(b, [0, 0, 0.03])[1]


def test_apertures_free_themselves_and_freed_ones_give_the_handle_error(sim):
    a = sim.xdc_piston(5e-3, 1e-3)
    a.free()
    a.free()
    b = sim.xdc_piston(4e-3, 1e-3)
    assert b.handle == 0  # the freed slot is used again, yet a stays freed
    with pytest.raises(ekvara.EkvaraError, match="^Ekvara error: This aperture has been freed and is not defined$"):
        sim.calc_h(a, [0, 0, 0.03])
    # Dropping the last reference frees it through the module.
    sim.ekvara_debug(1)

    def drop():
        nonlocal b
        del b
        gc.collect()

    assert captured(drop).startswith("Ekvara debug message: Freeing aperture. Calling xdc_free \n")
    sim.ekvara_debug(0)
    c = sim.xdc_piston(3e-3, 1e-3)
    assert c.handle == 0


# The module's refusal of a value that is not a real matrix, naming command, argument and class.
REFUSED = "^Error: calc_hp: points must be a real number or matrix, not "

BAD_INPUT = [
    ("a list of the wrong shape", dict(points=[[0, 0], [1]]), ekvara.EkvaraError,
     REFUSED + "list that is not a regular array of numbers$"),
    ("complex points", dict(points=np.array([[0, 0, 0.02j]])), ekvara.EkvaraError, REFUSED + "complex128$"),
    ("text points", dict(points=["a", "b", "c"]), ekvara.EkvaraError, REFUSED + "str array$"),
    ("a text", dict(points="0 0 0.02"), ekvara.EkvaraError, REFUSED + "str$"),
    ("object points", dict(points=np.array([0, 0, None])), ekvara.EkvaraError, REFUSED + "object$"),
    ("three dimensions", dict(points=np.zeros((1, 3, 1))), ekvara.EkvaraError, REFUSED + "3-D float64 array$"),
    ("None", dict(points=None), ekvara.EkvaraError, REFUSED + "None$"),
    ("two columns", dict(points=np.zeros((4, 2))), ekvara.EkvaraError,
     "^Error: Field points must be given as a matrix with three columns$"),
    ("NaN", dict(points=[0, np.nan, 0.02]), ekvara.EkvaraError, "^Error: Field point coordinates must be finite$"),
    ("a handle number", dict(Th=0), TypeError, "Th must be an ekvara.Aperture, not int"),
    ("an unknown keyword", dict(depth=3), TypeError, "unexpected keyword argument 'depth'"),
]


@pytest.mark.parametrize("case,change,error,text", BAD_INPUT, ids=[row[0] for row in BAD_INPUT])
def test_bad_input_is_refused_and_the_simulator_stays_usable(sim, array16, case, change, error, text):
    arguments = dict(Th=array16, points=[0, 0, 0.02])
    arguments.update(change)
    with pytest.raises(error, match=text):
        sim.calc_hp(**arguments)
    hp, _ = sim.calc_hp(array16, points=[[0, 0, 0.02]])
    assert hp.shape[1] == 1 and np.isfinite(hp).all()


def test_numpy_layouts_and_types_give_the_same_result(sim, array16):
    points = np.array([[0, 0, 0.02], [1e-3, 0, 0.025], [-2e-3, 0, 0.03]])
    reference, t = sim.calc_h(array16, np.asfortranarray(points))
    for same in (points, points.tolist(), np.ascontiguousarray(points.T).T,
                 np.hstack([points, np.zeros((3, 1))])[:, :3]):
        h, t_same = sim.calc_h(array16, same)
        assert np.array_equal(h, reference) and t_same == t
    # Integers and booleans are numbers: an integer focus point and a boolean mask.
    sim.xdc_focus(array16, [0], np.array([0, 0, 1]))
    assert sim.xdc_get(array16, "focus").shape == (17, 1)
    sim.xdc_apodization(array16, 0, np.ones(16, dtype=bool))
    np.testing.assert_array_equal(sim.xdc_get(array16, "apo")[1:, 0], np.ones(16))


def test_methods_take_keywords_and_carry_the_m_file_help():
    assert "Emitted pressure field" in ekvara.Simulator.calc_hp.__doc__
    assert "hp, start_time = sim.calc_hp(Th, points)" in ekvara.Simulator.calc_hp.__doc__
    sim = ekvara.Simulator(mode=-1, fs=50e6)
    Th = sim.xdc_linear_array(N=4, width=0.3e-3, height=5e-3, kerf=0.05e-3, no_sub_x=1, no_sub_y=1,
                              focus=[0, 0, 0.02])
    with pytest.raises(ValueError, match="info must be 'rect', 'tri', 'focus' or 'apo'"):
        sim.xdc_get(Th, "nothing")
    assert sim.xdc_get(Th).shape == (26, 4)


def test_simulators_compute_in_parallel_threads_with_the_results_of_one():
    # The interpreter lock is released while a command runs: threads with a simulator each
    # compute at the same time, and one simulator shared by threads runs one command at a time.
    import threading

    def job(sim):
        Th = sim.xdc_focused_array(32, 0.25e-3, 5e-3, 0.05e-3, 0.06, 1, 4, [0, 0, 0.03])
        points = np.column_stack([np.linspace(-5e-3, 5e-3, 200), np.zeros(200), np.full(200, 0.03)])
        return sim.calc_h(Th, points)

    alone = job(ekvara.Simulator(mode=-1))
    shared = ekvara.Simulator(mode=-1)
    simulators = [ekvara.Simulator(mode=-1) for _ in range(3)] + [shared, shared]
    results = [None] * len(simulators)
    threads = [threading.Thread(target=lambda k=k: results.__setitem__(k, job(simulators[k])))
               for k in range(len(simulators))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for h, start in results:
        assert h.tobytes() == alone[0].tobytes() and start == alone[1]


def test_a_rebuilt_description_computes_the_same_bits():
    # Settings in between constructors, focus lines replaced under a moved reference point and
    # a quantization step, element delays, a conversion to line elements: the description
    # keeps what the state depends on, and drops the focus and apodization lines replaced.
    sim = ekvara.Simulator(mode=-1, c=1500)
    tx = sim.xdc_linear_array(12, 0.3e-3, 4e-3, 0.05e-3, 1, 2, [0, 0, 0.03])
    sim.set_option("c", 1540)
    rx = sim.xdc_linear_array(12, 0.3e-3, 4e-3, 0.05e-3, 1, 2, [0, 0, 0.03])
    gone = sim.xdc_piston(3e-3, 1e-3)
    pulse = np.sin(2 * np.pi * 4e6 * np.arange(40) / FS) * hann(40)
    sim.xdc_impulse(tx, pulse)
    sim.xdc_excitation(tx, pulse[:20])
    sim.xdc_impulse(rx, pulse)
    for x in (-1e-3, 0.0, 1e-3):
        sim.xdc_center_focus(tx, [x, 0, 0])
        sim.xdc_quantization(tx, 2e-9)
        sim.xdc_focus(tx, 0, [x, 0, 0.025])
        sim.xdc_apodization(rx, 0, np.linspace(0.5, 1, 12))
    sim.xdc_center_focus(tx, [2e-3, 0, 0])
    sim.ele_delay(rx, [3, 4], np.full((2, 2), 1e-8))
    sim.xdc_line_convert(rx)
    gone.free()
    calls = [c.name for c in sim.description().calls]
    assert calls.count("xdc_focus") == 1 and calls.count("xdc_apodization") == 1
    assert calls.count("xdc_center_focus") == 4 and "xdc_piston" not in calls

    rebuilt, apertures = ekvara.Simulator.rebuild(sim.description())
    points = np.column_stack([np.linspace(-4e-3, 4e-3, 9), np.zeros(9), np.full(9, 0.03)])
    hhp, start = sim.calc_hhp(tx, rx, points)
    hhp_rebuilt, start_rebuilt = rebuilt.calc_hhp(apertures[tx.key], apertures[rx.key], points)
    assert hhp.tobytes() == hhp_rebuilt.tobytes() and hhp.shape == hhp_rebuilt.shape and start == start_rebuilt
    assert sim.xdc_get(tx, "focus").tobytes() == rebuilt.xdc_get(apertures[tx.key], "focus").tobytes()
