"""What the Python examples share: the probe, its pulse, the command line and the pictures.

The probe is a 3.5 MHz linear array of 128 elements at a pitch of one wavelength, sampled at
100 MHz, driven by a 2-cycle Hann-weighted burst through an impulse response of the same
shape.
"""
import argparse
import os

import numpy as np

F0 = 3.5e6        # centre frequency [Hz]
FS = 100e6        # sampling frequency [Hz]
C = 1540.0        # speed of sound [m/s]
LAMBDA = C / F0   # wavelength, 0.44 mm
KERF = 0.05e-3
WIDTH = LAMBDA - KERF
HEIGHT = 5e-3
PITCH = WIDTH + KERF


def hann_burst(cycles=2):
    """A sine burst of `cycles` periods at F0 under a Hann window, sampled at FS."""
    t = np.arange(0, cycles / F0, 1 / FS)
    return np.sin(2 * np.pi * F0 * t) * (0.5 - 0.5 * np.cos(2 * np.pi * F0 * t / cycles))


def linear_probe(sim, n_elements, focus_depth):
    """A linear array with the burst as impulse response and excitation. Five rectangles
    across the height keep each one small against the distance to the field points."""
    Th = sim.xdc_linear_array(n_elements, WIDTH, HEIGHT, KERF, 1, 5, [0, 0, focus_depth])
    pulse = hann_burst()
    sim.xdc_impulse(Th, pulse)
    sim.xdc_excitation(Th, pulse)
    return Th


def element_x(n_elements):
    return (np.arange(n_elements) - (n_elements - 1) / 2) * PITCH


def options(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--small", action="store_true", help="a quick run at reduced size")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "output"),
                        help="folder of the picture (default: examples/output)")
    return parser


def save_picture(path, image_db, x, z, title, lowest_db, colours="gray"):
    """Writes a picture of image_db (rows along z, columns along x, both in m) as PNG."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(os.path.dirname(path), exist_ok=True)
    figure, axes = plt.subplots(figsize=(5.5, 6.5))
    shown = axes.imshow(image_db, cmap=colours, vmin=lowest_db, vmax=0, aspect="equal",
                        extent=(x[0] * 1e3, x[-1] * 1e3, z[-1] * 1e3, z[0] * 1e3))
    axes.set_xlabel("lateral position x [mm]")
    axes.set_ylabel("depth z [mm]")
    axes.set_title(title)
    figure.colorbar(shown, ax=axes, label="dB")
    figure.savefig(path, dpi=120, bbox_inches="tight")
    plt.close(figure)
    return os.path.abspath(path)
