"""Ekvara: simulation of linear ultrasound systems from the spatial impulse response.

    import ekvara
    sim = ekvara.Simulator(fs=100e6, c=1540)
    tx = sim.xdc_linear_array(64, 0.25e-3, 5e-3, 0.05e-3, 1, 5, [0, 0, 0.04])
    hp, start_time = sim.calc_hp(tx, points)

ekvara.distributed runs image-sized jobs (RF lines, field maps, synthetic-aperture data) as
tasks on a Dask cluster.
"""
from ._ekvara import version as __version__
from .simulator import Aperture, Description, EkvaraError, Simulator

__all__ = ["Aperture", "Description", "EkvaraError", "Simulator"]
