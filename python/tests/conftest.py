import numpy as np
import pytest

import ekvara

FS = 100e6


def hann(n):
    return 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / n)


@pytest.fixture
def sim():
    return ekvara.Simulator(mode=-1)


@pytest.fixture
def array16(sim):
    """A 16-element linear array with its impulse response and excitation set."""
    Th = sim.xdc_linear_array(16, 0.25e-3, 4e-3, 0.05e-3, 1, 4, [0, 0, 0.03])
    sim.xdc_impulse(Th, np.sin(2 * np.pi * 4e6 * np.arange(30) / FS) * np.hanning(30))
    sim.xdc_excitation(Th, np.sin(2 * np.pi * 4e6 * np.arange(25) / FS))
    return Th
