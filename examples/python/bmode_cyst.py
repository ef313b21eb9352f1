"""A B-mode image of a cyst phantom, its RF lines computed as tasks on a Dask cluster.

The phantom holds speckle scatterers of random amplitude, an anechoic cyst of 5 mm radius at
(x, z) = (-6, 50) mm and point targets 20 times stronger at x = +6 mm. Every image line
transmits with the 64 elements nearest to it, focused at 50 mm, and receives with the same
elements under a Hann taper, focused dynamically along the line. ekvara.distributed sends one
calc_scat task per line to the cluster (a local one on this machine's cores unless
--address names a scheduler); the image is bit for bit that of the same lines in one process.

    /usr/bin/python3 examples/python/bmode_cyst.py [--small] [--output DIR] [--address ADDRESS]
"""
import time

import numpy as np

import ekvara
import ekvara.distributed
from example_probe import C, FS, element_x, hann_burst, linear_probe, options, save_picture

N_ACTIVE = 64
FOCUS_DEPTH = 50e-3
CYST = (-6e-3, 50e-3, 5e-3)  # x, z, radius


def phantom(n_speckle, rng):
    """Speckle in 40 x 3 x 50 mm outside the cyst, and the point targets first."""
    targets = np.array([[6e-3, 0, z] for z in (30e-3, 40e-3, 50e-3, 60e-3, 70e-3)])
    speckle = np.column_stack([rng.uniform(-20e-3, 20e-3, n_speckle), rng.uniform(-1.5e-3, 1.5e-3, n_speckle),
                               rng.uniform(25e-3, 75e-3, n_speckle)])
    inside = (speckle[:, 0] - CYST[0]) ** 2 + (speckle[:, 2] - CYST[1]) ** 2 < CYST[2] ** 2
    speckle = speckle[~inside]
    amplitudes = np.concatenate([20 * np.ones(len(targets)), rng.normal(size=len(speckle))])
    return np.vstack([targets, speckle]), amplitudes


def image_lines(sim, tx, rx, n_elements, line_x):
    """One ekvara.distributed.Line per image line, each with its own apertures' settings."""
    centres = element_x(n_elements)
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(1, N_ACTIVE + 1) / (N_ACTIVE + 1))
    lines = []
    for x in line_x:
        active = np.sort(np.argsort(np.abs(centres - x), kind="stable")[:N_ACTIVE])
        apo_tx = np.zeros(n_elements)
        apo_tx[active] = 1
        apo_rx = np.zeros(n_elements)
        apo_rx[active] = window
        sim.xdc_apodization(tx, 0, apo_tx)
        sim.xdc_center_focus(tx, [x, 0, 0])
        sim.xdc_focus(tx, 0, [x, 0, FOCUS_DEPTH])
        sim.xdc_apodization(rx, 0, apo_rx)
        sim.xdc_center_focus(rx, [x, 0, 0])
        sim.xdc_dynamic_focus(rx, 0, 0, 0)
        lines.append(ekvara.distributed.scat_line(sim, tx, rx))
    return lines


def envelope_db(rf, dynamic_range):
    """The envelope of each column (magnitude of the analytic signal), in dB below the peak."""
    n = rf.shape[0]
    spectrum = np.fft.fft(rf, axis=0)
    gain = np.zeros(n)
    gain[0] = 1
    gain[1:(n + 1) // 2] = 2
    if n % 2 == 0:
        gain[n // 2] = 1
    envelope = np.abs(np.fft.ifft(spectrum * gain[:, None], axis=0))
    return np.maximum(20 * np.log10(envelope / envelope.max() + 1e-12), -dynamic_range)


def main():
    parser = options(__doc__.splitlines()[0])
    parser.add_argument("--address", help="a Dask scheduler to use instead of a local cluster")
    arguments = parser.parse_args()
    n_elements, n_speckle, n_lines = (128, 1000, 16) if arguments.small else (128, 10000, 64)
    started = time.time()

    sim = ekvara.Simulator(mode=-1, fs=FS, c=C)
    tx = linear_probe(sim, n_elements, FOCUS_DEPTH)
    rx = linear_probe(sim, n_elements, FOCUS_DEPTH)
    positions, amplitudes = phantom(n_speckle, np.random.default_rng(7))
    line_x = np.linspace(-18e-3, 18e-3, n_lines)
    lines = image_lines(sim, tx, rx, n_elements, line_x)
    results = ekvara.distributed.calc_scat_lines(lines, positions, amplitudes, address=arguments.address,
                                                 progress=True)

    # Row k of the image is at depth z = c t / 2, t measured from the moment the pulse-echo
    # pulse (impulse response twice, excitation once) is centred on the scatterer.
    pulse_lag = (3 * len(hann_burst()) - 3) / 2 / FS
    image_t = np.arange(2 * 20e-3 / C, 2 * 80e-3 / C, 1 / FS)
    rf = np.zeros((len(image_t), n_lines))
    for k, (v, t0) in enumerate(results):
        rows = np.floor((image_t + pulse_lag - t0) * FS + 0.5).astype(int)
        inside = (rows >= 0) & (rows < v.shape[0])
        rf[inside, k] = v[rows[inside], 0]

    bmode = envelope_db(rf, 50)
    step = max(1, int(round(0.1e-3 / (C / (2 * FS)))))  # one displayed row per 0.1 mm
    bmode, image_z = bmode[::step], C * image_t[::step] / 2
    # Between the lines the picture is interpolated, as a scanner's display does.
    display_x = np.linspace(line_x[0], line_x[-1], 4 * n_lines - 3)
    bmode = np.array([np.interp(display_x, line_x, row) for row in bmode])
    # The cyst holds no scatterers: its mean echo power lies far below that of the speckle
    # at the same depths beside it.
    gx, gz = np.meshgrid(display_x, image_z)
    distance = np.hypot(gx - CYST[0], gz - CYST[1])
    power = 10 ** (bmode / 10)
    inside = power[distance < 0.6 * CYST[2]].mean()
    beside = power[(np.abs(gz - CYST[1]) < CYST[2]) & (gx > 0) & (np.abs(gx - 6e-3) > 2e-3)].mean()
    print("Cyst: %.0f dB below the speckle beside it" % (10 * np.log10(beside / inside)))
    path = save_picture(arguments.output + "/ekvara_python_bmode.png", bmode, display_x, image_z,
                        "B-mode image of a cyst phantom, 50 dB", -50)
    print("The B-mode image is in %s" % path)
    print("(%d image lines of %d scatterers, %.0f s)" % (n_lines, len(positions), time.time() - started))


if __name__ == "__main__":
    main()
