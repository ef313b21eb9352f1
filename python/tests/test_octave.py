"""The same job through Octave's module and through Python gives the same arrays, bit for bit."""
import os
import subprocess

import numpy as np
import pytest

import ekvara
from conftest import FS, hann

OCTAVE = os.environ.get("EKVARA_OCTAVE_CLI", "")
MODULE_DIR = os.environ.get("EKVARA_MODULE_DIR", "")
M_DIR = os.environ.get("EKVARA_M_DIR", "")

pytestmark = pytest.mark.skipif(
    not (OCTAVE and os.path.exists(os.path.join(MODULE_DIR, "Mat_ekvara.mex"))),
    reason="needs octave-cli and the built Mat_ekvara module")

# The job, written once for both hosts: Octave's lines and the Python calls do the same thing.
OCTAVE_JOB = r"""
addpath('%(module)s'); addpath('%(m)s');
fid = fopen('points.bin'); points = reshape(fread(fid, Inf, 'double'), [], 3); fclose(fid);
fid = fopen('amplitudes.bin'); amplitudes = fread(fid, Inf, 'double'); fclose(fid);
fid = fopen('pulses.bin'); imp = fread(fid, 40, 'double')'; ex = fread(fid, 20, 'double')'; fclose(fid);
ekvara_init(-1);
set_sampling(%(fs).17g);
Th = xdc_focused_array(24, 0.25e-3, 5e-3, 0.05e-3, 0.06, 1, 4, [0 0 0.03]);
Tr = xdc_linear_array(24, 0.25e-3, 5e-3, 0.05e-3, 1, 4, [0 0 0.03]);
xdc_impulse(Th, imp); xdc_impulse(Tr, imp);
xdc_excitation(Th, ex);
xdc_apodization(Tr, [0; 2e-5], [0.5*ones(1, 24); ones(1, 24)]);
xdc_dynamic_focus(Tr, 0, 0, 0);
[hp, t1] = calc_hp(Th, points);
[scat, t2] = calc_scat(Th, Tr, points, amplitudes);
[all, t3] = calc_scat_all(Th, Tr, points(1:5, :), amplitudes(1:5), 2);
fid = fopen('out.bin', 'w');
for m = {hp, scat, all}
  fwrite(fid, size(m{1}), 'double'); fwrite(fid, m{1}, 'double');
end
fwrite(fid, [t1 t2 t3], 'double'); fclose(fid);
ekvara_end;
"""


# The pulses are made once, here, and handed to both: the hosts' own sine functions need not
# agree to the last bit.
IMPULSE = np.sin(2 * np.pi * 5e6 * np.arange(40) / FS) * hann(40)
EXCITATION = np.sin(2 * np.pi * 5e6 * np.arange(20) / FS)


def python_job(points, amplitudes):
    sim = ekvara.Simulator(mode=-1)
    sim.set_sampling(FS)
    Th = sim.xdc_focused_array(24, 0.25e-3, 5e-3, 0.05e-3, 0.06, 1, 4, [0, 0, 0.03])
    Tr = sim.xdc_linear_array(24, 0.25e-3, 5e-3, 0.05e-3, 1, 4, [0, 0, 0.03])
    sim.xdc_impulse(Th, IMPULSE)
    sim.xdc_impulse(Tr, IMPULSE)
    sim.xdc_excitation(Th, EXCITATION)
    sim.xdc_apodization(Tr, [0, 2e-5], np.vstack([0.5 * np.ones(24), np.ones(24)]))
    sim.xdc_dynamic_focus(Tr, 0, 0, 0)
    hp, t1 = sim.calc_hp(Th, points)
    scat, t2 = sim.calc_scat(Th, Tr, points, amplitudes)
    every, t3 = sim.calc_scat_all(Th, Tr, points[:5], amplitudes[:5], 2)
    return [hp, scat, every], [t1, t2, t3]


def test_octave_and_python_give_identical_arrays(tmp_path):
    rng = np.random.default_rng(7)
    points = np.column_stack([rng.uniform(-8e-3, 8e-3, 60), rng.uniform(-1e-3, 1e-3, 60), rng.uniform(0.01, 0.05, 60)])
    amplitudes = rng.normal(size=60)
    np.asfortranarray(points).ravel(order="F").tofile(tmp_path / "points.bin")
    amplitudes.tofile(tmp_path / "amplitudes.bin")
    np.concatenate([IMPULSE, EXCITATION]).tofile(tmp_path / "pulses.bin")
    script = OCTAVE_JOB % {"module": MODULE_DIR, "m": M_DIR, "fs": FS}
    subprocess.run([OCTAVE, "--no-gui", "--norc", "--quiet", "--no-history", "--eval", script],
                   cwd=tmp_path, check=True, timeout=300)
    raw = np.fromfile(tmp_path / "out.bin")
    from_octave = []
    for _ in range(3):
        rows, cols = int(raw[0]), int(raw[1])
        from_octave.append(raw[2:2 + rows * cols].reshape((rows, cols), order="F"))
        raw = raw[2 + rows * cols:]
    matrices, starts = python_job(points, amplitudes)
    for mine, theirs in zip(matrices, from_octave):
        assert mine.shape == theirs.shape
        assert mine.tobytes(order="F") == theirs.tobytes(order="F")
    assert starts == list(raw)
