"""Image-sized jobs as tasks on a Dask cluster.

A job is split into independent tasks: the RF lines of an image (calc_scat per line, each
with its own transmit focus and receive aperture), the points of a field map in chunks
(calc_h, calc_hp, calc_hhp) and the transmit elements of a synthetic-aperture data set
(calc_scat_multi per element). Every task rebuilds its simulator on the worker from the
picklable description the Simulator recorded (Simulator.description), so a task can run on
any worker and again on another one when its worker dies; Dask retries it by itself. Results
come back in the order of the job.

With neither a client nor an address a local cluster is started on this machine's cores for
the job and closed after it; `address` connects to a running scheduler, whose workers are
started elsewhere with `dask worker ADDRESS` on each machine (with the ekvara package
installed there too).

Each RF line and each transmit element is one command call on the worker, so the image and
the data set are bit for bit those of the same calls in one process. A field map in chunks is
bit for bit one call over all its points. For calc_h the chunks are plain calls. calc_hp and
calc_hhp convolve each point's response with the pulse through a pulse spectrum that one call
keeps from point to point and lengthens where a point needs more, so a point's transform
length depends on the points before it: each chunk runs first from no kept spectrum and
reports the lengths its points used and needed; from those the kept length one call would
have at each chunk's first point follows, and the leading points of a chunk that used another
length are computed once more from that length and put in place.
"""
import contextlib
from collections import namedtuple

import numpy as np

from .simulator import Simulator

# One RF line: the simulator's description with that line's settings, and the keys of its
# transmitting and receiving apertures.
Line = namedtuple("Line", "description transmit receive")


def scat_line(simulator, Th1, Th2):
    """The RF line that calc_scat(Th1, Th2, ...) would compute now, with the apertures' present
    focusing and apodization, as a task description. Set up the next line and call again."""
    return Line(simulator.description(), Th1.key, Th2.key)


@contextlib.contextmanager
def _client(client, address, n_workers, threads_per_worker):
    """The client of a job: the one given, one connected to `address`, or one of a local
    cluster that lives as long as the job."""
    if client is not None:
        yield client
        return
    from dask.distributed import Client, LocalCluster

    if address is not None:
        with Client(address) as connected:
            yield connected
        return
    with LocalCluster(n_workers=n_workers, threads_per_worker=threads_per_worker, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as local:
        yield local


@contextlib.contextmanager
def _runner(client, address, n_workers, threads_per_worker, progress):
    """A function run(tasks, shared) for the job's rounds of tasks: it runs
    task(*shared, *arguments) for every (task, arguments) pair and returns the results in
    order, all on one client. client=False runs them here, one after another."""
    if client is False:
        yield lambda tasks, shared=(): [task(*shared, *arguments) for task, arguments in tasks]
        return
    with _client(client, address, n_workers, threads_per_worker) as c:
        def run(tasks, shared=()):
            # Keys of this job alone (hash=False): keys named by the data's hash are shared by
            # every job and client that scatters the same arrays, and a scatter racing the
            # release of the same key by an earlier job lets the workers drop data the
            # scheduler thinks they hold.
            sent = c.scatter(list(shared), broadcast=True, hash=False) if shared else []
            futures = [c.submit(task, *sent, *arguments, pure=False) for task, arguments in tasks]
            if progress:
                from dask.distributed import progress as show_progress

                show_progress(futures)
            return c.gather(futures)

        yield run


def _run(tasks, shared, client, address, n_workers, threads_per_worker, progress):
    """One round of tasks on the job's client (see _runner)."""
    with _runner(client, address, n_workers, threads_per_worker, progress) as run:
        return run(tasks, shared)


def _scat_task(points, amplitudes, line):
    simulator, apertures = Simulator.rebuild(line.description)
    return simulator.calc_scat(apertures[line.transmit], apertures[line.receive], points, amplitudes)


def calc_scat_lines(lines, points, amplitudes, client=None, address=None, n_workers=None,
                    threads_per_worker=None, progress=False):
    """calc_scat for every Line of `lines` (made with scat_line) over the same scatterers, as
    one task per line. Returns the lines' (scat, start_time) in order.

    client: a dask.distributed Client, or False to run the tasks in this process; address: a
    scheduler to connect to; otherwise a local cluster of n_workers processes with
    threads_per_worker threads each (Dask's defaults: the machine's cores). progress: show
    Dask's progress bar."""
    shared = (np.asarray(points), np.asarray(amplitudes))
    tasks = [(_scat_task, (line,)) for line in lines]
    return _run(tasks, shared, client, address, n_workers, threads_per_worker, progress)


def _field_task(method, description, keys, points):
    simulator, apertures = Simulator.rebuild(description)
    return getattr(simulator, method)(*[apertures[k] for k in keys], points)


def _piece_task(method, description, keys, points, start_length):
    simulator, apertures = Simulator.rebuild(description)
    return simulator._field_piece(method, [apertures[k] for k in keys], points, start_length)


def _points_to_redo(pieces):
    """For chunks of calc_hp or calc_hhp each computed from no kept spectrum, in order: the
    kept length one call over all points has at the chunk's first point, how many leading
    points of the chunk used another length and must be computed again from it (0: none), and
    the lengths those points must then use.

    One call keeps no spectrum until its first point with a response; from there on a point
    whose need is longer than the kept spectrum replaces it by the shortest one that serves it
    (needed), so the kept length is the running maximum of what the points need. A chunk that
    holds that first point computes as the one call does."""
    kept = 0
    plan = []
    for _, _, used, needed in pieces:
        if kept == 0:
            plan.append((0, 0, None))
            responded = used[used > 0]
            kept = int(responded[-1]) if len(responded) else 0
            continue
        expected = np.maximum.accumulate(np.maximum(needed, kept))
        expected[needed == 0] = 0  # no response: no spectrum used
        differ = np.flatnonzero(expected != used)
        count = int(differ[-1]) + 1 if len(differ) else 0
        plan.append((kept, count, expected[:count]))
        kept = max(kept, int(needed.max()))
    return plan


def _pulse_field_map(run, method, description, keys, chunks):
    """The chunks of a calc_hp or calc_hhp map, as one call over all their points computes
    them (see _points_to_redo): the (result, start_time) parts to lay on one time axis."""
    pieces = run([(_piece_task, (method, description, keys, chunk, 0)) for chunk in chunks])
    plan = _points_to_redo(pieces)
    again = [(c, count, start, lengths) for c, (start, count, lengths) in enumerate(plan) if count]
    redone = run([(_piece_task, (method, description, keys, chunks[c][:count], start))
                  for c, count, start, _ in again]) if again else []
    parts = [[(result, t)] for result, t, _, _ in pieces]
    for (c, count, _, lengths), (result, t, used, _) in zip(again, redone):
        if not np.array_equal(used, lengths):
            raise RuntimeError("field_map: a chunk's points did not use the kept lengths of one call")
        whole, t_whole = parts[c][0]
        parts[c] = [(result, t)] + ([(whole[:, count:], t_whole)] if count < whole.shape[1] else [])
    return [part for chunk_parts in parts for part in chunk_parts]


def _common_axis(parts, fs):
    """Lays the chunks' matrices side by side on one time axis, as one call lays its points:
    from the earliest start to the latest end, zero outside each column's own span."""
    starts = [int(np.floor(t * fs + 0.5)) for _, t in parts]
    first = min(starts)
    rows = max(s + m.shape[0] for s, (m, _) in zip(starts, parts)) - first
    out = np.zeros((rows, sum(m.shape[1] for m, _ in parts)), order="F")
    column = 0
    for s, (m, _) in zip(starts, parts):
        out[s - first:s - first + m.shape[0], column:column + m.shape[1]] = m
        column += m.shape[1]
    return out, parts[starts.index(first)][1]


def field_map(simulator, method, apertures, points, chunk_size=1000, client=None, address=None,
              n_workers=None, threads_per_worker=None, progress=False):
    """A field map of `points` (M, 3) by "calc_h", "calc_hp" or "calc_hhp" with the given
    apertures of `simulator` (one, or two for calc_hhp), in chunks of chunk_size points, one
    task each. Returns (result, start_time) with one column per point on one time axis.
    client, address, n_workers, threads_per_worker, progress: as for calc_scat_lines."""
    if method not in ("calc_h", "calc_hp", "calc_hhp"):
        raise ValueError("field_map: method must be 'calc_h', 'calc_hp' or 'calc_hhp'")
    points = np.atleast_2d(np.asarray(points))
    description = simulator.description()
    keys = tuple(a.key for a in apertures)
    step = max(1, int(chunk_size))
    # Points of a wrong shape, or none, go to the module as they are: it refuses them.
    chunks = [points[k:k + step] for k in range(0, len(points), step)] or [points]
    with _runner(client, address, n_workers, threads_per_worker, progress) as run:
        if method == "calc_h":
            parts = run([(_field_task, (method, description, keys, chunk)) for chunk in chunks])
        else:
            parts = _pulse_field_map(run, method, description, keys, chunks)
    return _common_axis(parts, _sampling_frequency(description))


def _sampling_frequency(description):
    """The sampling frequency the description sets (the module's default otherwise)."""
    fs = 100e6
    for call in description.calls:
        if call.name == "set_sampling" or (call.name == "set_option" and str(call.args[0]).lower() == "fs"):
            fs = float(np.asarray(call.args[-1]).flat[0])
    return fs


def _element_task(points, amplitudes, description, transmit, receive, element, count):
    simulator, apertures = Simulator.rebuild(description)
    weights = np.zeros((1, count))
    weights[0, element] = 1.0
    simulator.xdc_apodization(apertures[transmit], [0.0], weights)
    return simulator.calc_scat_multi(apertures[transmit], apertures[receive], points, amplitudes)


def synthetic_aperture(simulator, Th1, Th2, points, amplitudes, elements, client=None, address=None,
                       n_workers=None, threads_per_worker=None, progress=False):
    """A synthetic-aperture data set: for each transmit element e (from 1) of `elements`, Th1
    transmits with that element alone (apodization 1 for e, 0 for the others, from time 0;
    its focusing as set) and calc_scat_multi gives the signals of every element of Th2.
    Returns the elements' (scat, start_time) in order; one task per element.
    client, address, n_workers, threads_per_worker, progress: as for calc_scat_lines."""
    count = simulator.xdc_get(Th1, "focus").shape[0] - 1
    description = simulator.description()
    shared = (np.asarray(points), np.asarray(amplitudes))
    tasks = [(_element_task, (description, Th1.key, Th2.key, int(e) - 1, count)) for e in elements]
    return _run(tasks, shared, client, address, n_workers, threads_per_worker, progress)
