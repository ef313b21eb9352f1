"""Jobs through ekvara.distributed on a local cluster of four worker processes: the same
results, bit for bit, as the same calls in one process, also when a worker dies part-way."""
import os
import signal
import threading
import time

import numpy as np
import pytest

import ekvara
import ekvara.distributed as ed
from conftest import FS, hann

distributed = pytest.importorskip("dask.distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as c:
            yield c


def pulsed_arrays(sim, receive_elements):
    """A 24-element transmit array and a receive array of receive_elements, both with a 4 MHz
    impulse response, the transmit one with its excitation."""
    tx = sim.xdc_linear_array(24, 0.25e-3, 5e-3, 0.05e-3, 1, 3, [0, 0, 0.03])
    rx = sim.xdc_linear_array(receive_elements, 0.25e-3, 5e-3, 0.05e-3, 1, 3, [0, 0, 0.03])
    pulse = np.sin(2 * np.pi * 4e6 * np.arange(50) / FS) * hann(50)
    for a in (tx, rx):
        sim.xdc_impulse(a, pulse)
    sim.xdc_excitation(tx, pulse[:25])
    return tx, rx


def small_image_job():
    """A 24-element array, 300 scatterers and 12 lines, each with its transmit focus and its
    receive aperture, and the same image computed here, line by line."""
    sim = ekvara.Simulator(mode=-1)
    tx, rx = pulsed_arrays(sim, 24)
    rng = np.random.default_rng(3)
    points = np.column_stack([rng.uniform(-6e-3, 6e-3, 300), np.zeros(300), rng.uniform(0.02, 0.04, 300)])
    amplitudes = rng.normal(size=300)
    lines, image = [], []
    for x in np.linspace(-4e-3, 4e-3, 12):
        sim.xdc_center_focus(tx, [x, 0, 0])
        sim.xdc_focus(tx, 0, [x, 0, 0.03])
        sim.xdc_center_focus(rx, [x, 0, 0])
        sim.xdc_dynamic_focus(rx, 0, 0, 0)
        sim.xdc_apodization(rx, 0, np.exp(-((np.arange(24) - 11.5 - x / 0.3e-3) / 8) ** 2))
        lines.append(ed.scat_line(sim, tx, rx))
        image.append(sim.calc_scat(tx, rx, points, amplitudes))
    return sim, tx, rx, points, amplitudes, lines, image


def same(results, expected):
    return len(results) == len(expected) and all(
        r[0].tobytes() == e[0].tobytes() and r[0].shape == e[0].shape and r[1] == e[1] for r, e in zip(results, expected))


def test_image_field_map_and_data_set_equal_one_process(client):
    sim, tx, rx, points, amplitudes, lines, image = small_image_job()
    assert same(ed.calc_scat_lines(lines, points, amplitudes, client=client), image)
    # The same through a scheduler's address, as for a cluster started elsewhere.
    assert same(ed.calc_scat_lines(lines[:3], points, amplitudes, address=client.scheduler.address), image[:3])
    # A calc_h map in chunks: the columns of one calc_h call over all the points.
    h, t = sim.calc_h(tx, points)
    mapped, t_mapped = ed.field_map(sim, "calc_h", [tx], points, chunk_size=70, client=client)
    assert mapped.tobytes() == h.tobytes() and mapped.shape == h.shape and t_mapped == t
    # A synthetic-aperture set: each transmit element alone, every receive element.
    elements = [1, 7, 24]
    data = ed.synthetic_aperture(sim, tx, rx, points[:40], amplitudes[:40], elements, client=client)
    for e, (rf, t0) in zip(elements, data):
        weights = np.zeros((1, 24))
        weights[0, e - 1] = 1
        sim.xdc_apodization(tx, 0, weights)
        expected = sim.calc_scat_multi(tx, rx, points[:40], amplitudes[:40])
        assert same([(rf, t0)], [expected])


def pulse_map_job(attenuation, silent_near_field):
    """A transmit and a receive array and 40 points in two sweeps from 2 to 40 mm deep. The
    responses shorten with depth, so a chunk that starts fresh deeper down keeps a shorter pulse
    spectrum than one call has there; with strong attenuation the attenuated lengths grow
    again with depth. With silent_near_field the apodization of both is 0 until 10 us, so the
    points nearest the array have no response at all."""
    sim = ekvara.Simulator(mode=-1)
    if attenuation:
        for name, value in (("use_att", 1), ("att", 50.0), ("freq_att", attenuation), ("att_f0", 4e6)):
            sim.set_option(name, value)
    tx, rx = pulsed_arrays(sim, 16)
    if silent_near_field:
        for a, n in ((tx, 24), (rx, 16)):
            sim.xdc_apodization(a, [0, 10e-6], np.vstack([np.zeros(n), np.ones(n)]))
    points = np.column_stack([np.full(40, 3e-3), np.zeros(40), np.tile(np.linspace(2e-3, 40e-3, 20), 2)])
    return sim, tx, rx, points


@pytest.mark.parametrize("method", ["calc_hp", "calc_hhp"])
@pytest.mark.parametrize("attenuation, silent_near_field", [(0, False), (200e-6, False), (0, True)],
                         ids=["plain", "frequency-dependent attenuation", "near points without response"])
def test_pulse_field_maps_in_chunks_equal_one_call(client, method, attenuation, silent_near_field):
    sim, tx, rx, points = pulse_map_job(attenuation, silent_near_field)
    apertures = [tx] if method == "calc_hp" else [tx, rx]
    one_call = getattr(sim, method)(*apertures, points)
    # The same chunks as plain calls: their deeper columns differ in the last bits.
    plain = [getattr(sim, method)(*apertures, points[k:k + 7]) for k in range(0, 40, 7)]
    assert not same([ed._common_axis(plain, FS)], [one_call])
    assert same([ed.field_map(sim, method, apertures, points, chunk_size=7, client=client)], [one_call])
    assert same([ed.field_map(sim, method, apertures, points, chunk_size=11, client=False)], [one_call])


def test_a_job_whose_worker_dies_finishes_with_the_same_image(client):
    _, _, _, points, amplitudes, lines, image = small_image_job()
    victim = sorted(client.run(os.getpid).values())[0]
    results = []
    job = threading.Thread(target=lambda: results.extend(
        ed.calc_scat_lines(lines * 8, points, amplitudes, client=client)))
    job.start()
    # The worker is killed once some lines are done and others are not; Dask runs its tasks
    # again on the other workers.
    while len(client.who_has()) < 8 and job.is_alive():
        time.sleep(0.01)
    killed_part_way = job.is_alive()
    os.kill(victim, signal.SIGKILL)
    job.join()
    assert killed_part_way
    assert same(results, image * 8)
    assert victim not in client.run(os.getpid).values()


def test_a_field_map_whose_worker_dies_between_its_rounds_equals_one_call(client):
    sim, tx, rx, points = pulse_map_job(0, False)
    one_call = sim.calc_hhp(tx, rx, points)
    killed = []

    class KilledAfterFirstRound(ed._OnCluster):
        # Once the responses are made, the worker that holds the first chunk's dies: Dask makes
        # them again elsewhere for the second round.
        def submit(self, task, *arguments):
            future = super().submit(task, *arguments)
            if task is ed._responses_task and not hasattr(self, "first"):
                self.first = future
            return future

        def gather(self, futures):
            results = super().gather(futures)
            if not killed:
                holder = next(iter(client.who_has(self.first)[self.first.key]))
                killed.append(client.run(os.getpid, workers=[holder])[holder])
                os.kill(killed[0], signal.SIGKILL)
            return results

    parts = ed._pulse_field_map(KilledAfterFirstRound(client, False), "calc_hhp", sim.description(),
                                (tx.key, rx.key), [points[k:k + 7] for k in range(0, 40, 7)])
    assert killed and same([ed._common_axis(parts, FS)], [one_call])
