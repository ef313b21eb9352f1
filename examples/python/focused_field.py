"""The emitted field of a focused linear array over the x-z plane, as a PNG picture.

64 elements of the probe transmit, focused at 50 mm; calc_hp gives the emitted pressure at
every point of the plane and the picture shows its peak in dB. The beam narrows towards the
focus and widens beyond it.

    /usr/bin/python3 examples/python/focused_field.py [--small] [--output DIR]
"""
import numpy as np

import ekvara
from example_probe import C, FS, linear_probe, options, save_picture


def main():
    arguments = options(__doc__.splitlines()[0]).parse_args()
    step = 4e-3 if arguments.small else 0.5e-3
    focus_depth = 50e-3
    sim = ekvara.Simulator(mode=-1, fs=FS, c=C)
    tx = linear_probe(sim, 64, focus_depth)

    x = np.arange(-20e-3, 20e-3 + step / 2, step)
    z = np.arange(5e-3, 90e-3 + step / 2, step)
    gx, gz = np.meshgrid(x, z)
    points = np.column_stack([gx.ravel(), np.zeros(gx.size), gz.ravel()])
    hp, _ = sim.calc_hp(tx, points)
    peak = np.abs(hp).max(axis=0).reshape(gx.shape)
    field_db = 20 * np.log10(peak / peak.max())

    on_axis = peak[:, np.argmin(np.abs(x))]
    print("Peak of the on-axis pressure at z = %.1f mm (focus at %.0f mm)"
          % (z[np.argmax(on_axis)] * 1e3, focus_depth * 1e3))
    path = save_picture(arguments.output + "/ekvara_python_field.png", field_db, x, z,
                        "Peak emitted pressure [dB], focus at 50 mm", -40, "viridis")
    print("The emitted field is in %s" % path)


if __name__ == "__main__":
    main()
