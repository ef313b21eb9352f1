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
length depends on the points before it. Their maps run in two rounds: the responses of every
chunk first, each with what its points ask of the kept spectrum (the responses stay on the
worker that made them); from those asks the kept length one call has at each chunk's first
point follows, and the second round convolves each chunk's responses from that length.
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


class _Here:
    """Runs each task at once in this process (client=False), with the calls of a client."""

    @staticmethod
    def submit(task, *arguments):
        return task(*arguments)

    @staticmethod
    def gather(results):
        return list(results)

    @staticmethod
    def scatter(data):
        return list(data)


class _OnCluster:
    """The tasks of a job on a Dask client: each task a future of its own (pure=False), the
    results gathered in order, Dask's progress bar shown for each round when asked for."""

    def __init__(self, client, progress):
        self._client = client
        self._progress = progress

    def submit(self, task, *arguments):
        return self._client.submit(task, *arguments, pure=False)

    def gather(self, futures):
        if self._progress:
            from dask.distributed import progress as show_progress

            show_progress(futures)
        return self._client.gather(futures)

    def scatter(self, data):
        # Keys of this job alone (hash=False): keys named by the data's hash are shared by every
        # job and client that scatters the same arrays, and a scatter racing the release of the
        # same key by an earlier job lets the workers drop data the scheduler thinks they hold.
        return self._client.scatter(list(data), broadcast=True, hash=False)


@contextlib.contextmanager
def _jobs(client, address, n_workers, threads_per_worker, progress):
    """Where the job's tasks run: in this process for client=False, else on the job's client."""
    if client is False:
        yield _Here()
        return
    with _client(client, address, n_workers, threads_per_worker) as c:
        yield _OnCluster(c, progress)


def _run(tasks, shared, client, address, n_workers, threads_per_worker, progress):
    """Runs task(*shared, *arguments) for every (task, arguments) pair and returns the results
    in order; the shared arrays go to every worker once."""
    with _jobs(client, address, n_workers, threads_per_worker, progress) as jobs:
        sent = jobs.scatter(shared) if shared else []
        return jobs.gather([jobs.submit(task, *sent, *arguments) for task, arguments in tasks])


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


def _responses_task(method, description, keys, points):
    simulator, apertures = Simulator.rebuild(description)
    return simulator._pulse_responses(method, [apertures[k] for k in keys], points)


def _asked_lengths(responses):
    """What the points of a chunk ask of the kept spectrum: (needed, opening)."""
    return responses[3], responses[4]


def _columns_task(method, description, keys, points, responses, start_length):
    simulator, apertures = Simulator.rebuild(description)
    return simulator._pulse_columns(method, [apertures[k] for k in keys], points, responses, start_length)


def _kept_lengths(asked):
    """The kept spectrum's length that one call over all points has before each chunk and
    after it, from what each chunk's points ask, (needed, opening): none is kept until the
    first point with a response, which leaves its opening length; after it, a point that
    needs more than is kept replaces it by the shortest one that serves it."""
    kept, before, after = 0, [], []
    for needed, opening in asked:
        before.append(kept)
        responded = np.flatnonzero(needed)
        if len(responded):
            kept = max(kept or int(opening[responded[0]]), int(needed.max()))
        after.append(kept)
    return before, after


def _pulse_field_map(jobs, method, description, keys, chunks):
    """The chunks of a calc_hp or calc_hhp map, as one call over all their points computes
    them: first the responses of every chunk (they stay where they were made), then each
    chunk's columns from its responses, its kept spectrum starting with the length one call
    has at its first point. Returns the (result, start_time) parts to lay on one time axis."""
    responses = [jobs.submit(_responses_task, method, description, keys, chunk) for chunk in chunks]
    before, after = _kept_lengths(jobs.gather([jobs.submit(_asked_lengths, r) for r in responses]))
    parts = jobs.gather([jobs.submit(_columns_task, method, description, keys, chunk, r, start)
                         for chunk, r, start in zip(chunks, responses, before)])
    for (_, _, used), start, end in zip(parts, before, after):
        # The kept length after the chunk, as the module used it, is the next chunk's start.
        if ([start] + [u for u in used if u])[-1] != end:
            raise RuntimeError("field_map: a chunk did not keep the pulse spectrum as one call does")
    return [(result, t) for result, t, _ in parts]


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
    task each (calc_hp and calc_hhp: two rounds of tasks, the responses and then the
    convolutions with the pulse). Returns (result, start_time) with one column per point on one
    time axis, bit for bit one call over all the points.
    client, address, n_workers, threads_per_worker, progress: as for calc_scat_lines."""
    if method not in ("calc_h", "calc_hp", "calc_hhp"):
        raise ValueError("field_map: method must be 'calc_h', 'calc_hp' or 'calc_hhp'")
    points = np.atleast_2d(np.asarray(points))
    description = simulator.description()
    keys = tuple(a.key for a in apertures)
    step = max(1, int(chunk_size))
    # Points of a wrong shape, or none, go to the module as they are: it refuses them.
    chunks = [points[k:k + step] for k in range(0, len(points), step)] or [points]
    with _jobs(client, address, n_workers, threads_per_worker, progress) as jobs:
        if method == "calc_h":
            parts = jobs.gather([jobs.submit(_field_task, method, description, keys, chunk) for chunk in chunks])
        else:
            parts = _pulse_field_map(jobs, method, description, keys, chunks)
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
