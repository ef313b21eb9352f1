"""The B-mode job in Python: 10,000 scatterers, 64 image lines, a 128-element probe, each line
one calc_scat with its own transmit focus and receive aperture (the lines of
examples/python/bmode_cyst.py). Timed in one process, then through ekvara.distributed on a
local cluster of 1, 2 and 4 worker processes whose threads add up to the machine's cores
(as nearly as they divide). Checks that every cluster image equals the one-process image bit
for bit and prints seconds and speed-up.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bmode.py
"""
import os
import pathlib
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "examples" / "python"))

import ekvara  # noqa: E402
import ekvara.distributed as ed  # noqa: E402
from bmode_cyst import FOCUS_DEPTH, image_lines  # noqa: E402
from example_probe import C, FS, linear_probe  # noqa: E402
from dask.distributed import Client, LocalCluster  # noqa: E402

N_SCATTERERS, N_LINES, N_ELEMENTS = 10000, 64, 128


def main():
    cores = len(os.sched_getaffinity(0))
    rng = np.random.default_rng(11)
    points = np.column_stack([rng.uniform(-20e-3, 20e-3, N_SCATTERERS), rng.uniform(-1.5e-3, 1.5e-3, N_SCATTERERS),
                              rng.uniform(25e-3, 75e-3, N_SCATTERERS)])
    amplitudes = rng.normal(size=N_SCATTERERS)
    sim = ekvara.Simulator(mode=-1, fs=FS, c=C)
    tx = linear_probe(sim, N_ELEMENTS, FOCUS_DEPTH)
    rx = linear_probe(sim, N_ELEMENTS, FOCUS_DEPTH)
    lines = image_lines(sim, tx, rx, N_ELEMENTS, np.linspace(-18e-3, 18e-3, N_LINES))

    started = time.perf_counter()
    reference = ed.calc_scat_lines(lines, points, amplitudes, client=False)
    one_process = time.perf_counter() - started
    print("machine: %d cores; job: %d scatterers, %d lines, %d elements" % (cores, N_SCATTERERS, N_LINES, N_ELEMENTS))
    print("%-34s %8.2f s" % ("one process", one_process))

    for workers in (1, 2, 4):
        threads = max(1, cores // workers)
        started = time.perf_counter()
        with LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            ready = time.perf_counter()
            image = ed.calc_scat_lines(lines, points, amplitudes, client=client)
            done = time.perf_counter()
        same = all(a[0].tobytes() == b[0].tobytes() and a[1] == b[1] for a, b in zip(image, reference))
        print("%-34s %8.2f s  (start-up %.2f s)  speed-up %.2f  %s"
              % ("Dask, %d worker(s) x %d threads" % (workers, threads), done - ready, ready - started,
                 one_process / (done - ready), "bit for bit" if same else "DIFFERENT"))


if __name__ == "__main__":
    main()
