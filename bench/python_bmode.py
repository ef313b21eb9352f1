"""The B-mode job in Python: 10,000 scatterers, 64 image lines, a 128-element probe, each line
one calc_scat with its own transmit focus and receive aperture (the lines of
examples/python/bmode_cyst.py). Timed in one process, then through ekvara.distributed on a
local cluster of 1, 2 and 4 worker processes whose threads add up to the machine's cores
(15 on 15 cores: 15; 8 + 7; 4 + 4 + 4 + 3), each cluster twice: with each task's calc_scat
spread over all cores as by default, and with EKVARA_THREADS=1 in the workers, so that the
cluster runs as many threads as there are cores. Checks that every cluster image equals the
one-process image bit for bit and prints seconds and speed-up, and the load average before
the job.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bmode.py
"""
import logging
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
from dask.distributed import Client, Nanny, Scheduler, SpecCluster  # noqa: E402

N_SCATTERERS, N_LINES, N_ELEMENTS = 10000, 64, 128


def shares(total, parts):
    """total threads split among parts workers as evenly as they go."""
    return [total // parts + (1 if k < total % parts else 0) for k in range(parts)]


def local_cluster(threads, environment):
    """A local cluster of one worker process per entry of `threads`, with that many threads."""
    # Quiet as a LocalCluster: warnings and errors only.
    logging.getLogger("distributed").setLevel(logging.WARNING)
    workers = {k: {"cls": Nanny, "options": {"nthreads": n, "env": dict(environment), "silence_logs": logging.WARNING}}
               for k, n in enumerate(threads)}
    return SpecCluster(workers=workers, scheduler={"cls": Scheduler, "options": {"dashboard_address": None}})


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

    print("machine: %d cores, load average %.1f; job: %d scatterers, %d lines, %d elements"
          % (cores, os.getloadavg()[0], N_SCATTERERS, N_LINES, N_ELEMENTS))
    started = time.perf_counter()
    reference = ed.calc_scat_lines(lines, points, amplitudes, client=False)
    one_process = time.perf_counter() - started
    print("%-46s %8.2f s" % ("one process", one_process))

    for environment, label in (({}, "all cores per task"), ({"EKVARA_THREADS": "1"}, "EKVARA_THREADS=1")):
        for workers in (1, 2, 4):
            threads = shares(cores, workers)
            started = time.perf_counter()
            with local_cluster(threads, environment) as cluster, Client(cluster) as client:
                ready = time.perf_counter()
                image = ed.calc_scat_lines(lines, points, amplitudes, client=client)
                done = time.perf_counter()
            same = all(a[0].tobytes() == b[0].tobytes() and a[1] == b[1] for a, b in zip(image, reference))
            print("%-46s %8.2f s  (start-up %.2f s)  speed-up %.2f  %s"
                  % ("Dask %s threads, %s" % (" + ".join(map(str, threads)), label), done - ready, ready - started,
                     one_process / (done - ready), "bit for bit" if same else "DIFFERENT"))


if __name__ == "__main__":
    main()
