"""The Simulator: one simulator state with its apertures, and the methods that run commands."""
import copy
import inspect
import itertools
import threading
import weakref
from collections import namedtuple

import numpy as np

from . import _ekvara
from ._commands import COMMANDS, GET_INFO, READ_BY, SHOW_INFO

try:
    from ._help import HELP
except ImportError:  # a source tree without a build: methods keep their short docstrings
    HELP = {}

EkvaraError = _ekvara.EkvaraError

# One recorded call of a description: the method's name, its arguments as given (apertures as
# ApertureRef), the key of the aperture it belongs to (None for settings of the simulator) and
# its setting group.
RecordedCall = namedtuple("RecordedCall", "name args key group")
# An aperture inside a description, by the key its simulator gave it.
ApertureRef = namedtuple("ApertureRef", "key")


class Description(namedtuple("Description", "calls")):
    """What a simulator holds, as the calls that rebuild it: its settings and the constructor
    and setting calls of every live aperture, in the order they were made. It can be pickled
    and sent to another process, where Simulator.rebuild makes the same simulator again."""


class Aperture:
    """A transducer aperture of one Simulator, made by one of its xdc_ constructors.

    Pass it to the simulator's methods where the m-files take a handle. It frees itself when
    it is no longer referenced; free() (or sim.xdc_free) frees it at once. A freed aperture,
    or one of another simulator, gives the module's handle error."""

    __slots__ = ("_simulator", "_handle", "_key", "_freed", "__weakref__")

    def __init__(self, simulator, handle, key):
        self._simulator = simulator
        self._handle = handle
        self._key = key
        self._freed = False

    @property
    def handle(self):
        """The module's handle (its slot in the aperture table, from 0)."""
        return self._handle

    @property
    def key(self):
        """The aperture's key in its simulator's descriptions."""
        return self._key

    @property
    def simulator(self):
        return self._simulator

    @property
    def freed(self):
        return self._freed

    def free(self):
        """Frees the aperture and everything it holds; a second free does nothing."""
        if not self._freed:
            self._simulator.xdc_free(self)

    def __del__(self):
        if not self._freed:
            try:
                self._simulator.xdc_free(self)
            except Exception:  # interpreter shutdown, or the simulator busy on this thread
                pass

    def __repr__(self):
        state = "freed" if self._freed else "handle %d" % self._handle
        return "<ekvara.Aperture %s>" % state


def _as_array(value):
    """Lists and tuples of numbers as arrays; anything else as it is (the module refuses what
    cannot be a number, naming the argument)."""
    if isinstance(value, (list, tuple)):
        try:
            return np.asarray(value)
        except (ValueError, TypeError):
            return value
    return value


def _shaped(value, shape):
    value = _as_array(value)
    if isinstance(value, np.ndarray) and value.ndim == 1:
        return value.reshape(shape)
    return value


def _prepare_aperture(simulator, command, name, value):
    if not isinstance(value, Aperture):
        raise TypeError("%s: %s must be an ekvara.Aperture, not %s" % (command.name, name, type(value).__name__))
    if value._simulator is not simulator:
        raise EkvaraError(_ekvara.aperture_not_defined)
    if value._freed:
        raise EkvaraError(_ekvara.aperture_freed)
    return float(value._handle)


def _prepare_show_info(simulator, command, name, value):
    if isinstance(value, str):
        if value.lower() not in SHOW_INFO:
            raise ValueError("xdc_show: info must be 'all', 'elements', 'focus' or 'apo'")
        return SHOW_INFO.index(value.lower())
    return value


def _prepare_get_info(simulator, command, name, value):
    if not isinstance(value, str) or value.lower() not in GET_INFO:
        raise ValueError("xdc_get: info must be 'rect', 'tri', 'focus' or 'apo'")
    return GET_INFO[value.lower()]


_PREPARE = {
    "aperture": _prepare_aperture,
    "number": lambda simulator, command, name, value: _as_array(value),
    "row": lambda simulator, command, name, value: _shaped(value, (1, -1)),
    "column": lambda simulator, command, name, value: _shaped(value, (-1, 1)),
    "points": lambda simulator, command, name, value: _shaped(value, (1, -1)),
    "text": lambda simulator, command, name, value: value,
    "show_info": _prepare_show_info,
    "get_info": _prepare_get_info,
}

_RESULT_COUNT = {None: 0, "aperture": 1, "matrix": 1, "signal": 2}


def _frozen(value):
    """A copy of an argument that later changes by the caller cannot reach."""
    if isinstance(value, Aperture):
        return ApertureRef(value._key)
    if isinstance(value, np.ndarray):
        return value.copy()
    return copy.deepcopy(value)


class Simulator:
    """One Ekvara simulator: its options, its apertures and the commands that use them.

    sim = Simulator(mode=0, **options) initialises it (ekvara_init(mode): mode < 0 is quiet,
    mode > 0 also shows the logo) and then sets each option by name with set_option, in the
    order given: Simulator(fs=100e6, c=1540). Two simulators never see each other's apertures.

    The methods carry the names and arguments of the m-files (help(Simulator.calc_hp)).
    Points are (M, 3) arrays, one point per row; signals on their own are 1-D arrays; lists of
    times or element numbers are 1-D arrays. Results are 2-D float64 arrays with one column
    per point; the calculations return (result, start_time). A failed command raises
    EkvaraError with the module's text and leaves the simulator usable. Text printed by the
    module goes to sys.stdout.
    """

    def __init__(self, mode=0, **options):
        self._session = _ekvara.Session()
        self._lock = threading.RLock()
        self._keys = itertools.count()
        self._apertures = weakref.WeakValueDictionary()
        self._journal = []
        self.ekvara_init(mode)
        for name, value in options.items():
            self.set_option(name, value)

    def ekvara_init(self, mode=0):
        """Initialises the simulator again after ekvara_end (ekvara_init(mode)); the options
        return to their defaults."""
        with self._lock:
            self._session.call(5001, [mode], 0, "ekvara_init")
            self._journal = []

    def description(self):
        """The picklable description of this simulator: its settings and every live aperture's
        constructor and setting calls."""
        with self._lock:
            return Description(tuple(self._journal))

    @classmethod
    def rebuild(cls, description):
        """A quiet simulator made from a description, and its apertures by key."""
        simulator = cls(mode=-1)
        apertures = {}
        for call in description.calls:
            args = [apertures[a.key] if isinstance(a, ApertureRef) else a for a in call.args]
            made = getattr(simulator, call.name)(*args)
            if isinstance(made, Aperture):
                apertures[call.key] = made
        return simulator, apertures

    def _prepared(self, command, values):
        return [_PREPARE[role](self, command, name, value) for (name, role), value in zip(command.args, values)]

    def _run(self, command, values):
        with self._lock:
            prepared = self._prepared(command, values)
            results = self._session.call(command.code, prepared, _RESULT_COUNT[command.result], command.name)
            made = self._after(command, values, results)
        if command.result == "signal":
            return results[0], float(results[1][0, 0])
        if command.result == "matrix":
            return results[0]
        return made

    # A field map of calc_hp or calc_hhp (`method`) in pieces, for ekvara.distributed. One call
    # keeps its pulse spectrum from point to point and lengthens it where a point needs more,
    # so a piece gives the columns of one call over all points only when it starts from the
    # kept length that call has at its first point; that length follows from what the points
    # before it ask, which their responses tell.

    def _pulse_responses(self, method, apertures, points):
        """The responses of `points` and what each asks of the kept pulse spectrum:
        (samples, starts, lengths, needed, opening), numpy arrays. samples holds the responses
        one after another; starts and lengths their first sample and length (0: no response);
        needed the shortest kept length that serves each point, opening the kept length it
        leaves when none was kept before it (both 0: no response)."""
        command = _PIECES[method]
        with self._lock:
            prepared = self._prepared(command, list(apertures) + [points])
            return self._session.pulse_responses(command.code, prepared, command.name)

    def _pulse_columns(self, method, apertures, points, responses, start_length):
        """The (result, start_time) of `method` at `points` from their responses (the first three
        arrays of _pulse_responses), the kept pulse spectrum starting with start_length samples
        (0: none, as in a plain call), and the kept length each point was convolved with."""
        command = _PIECES[method]
        with self._lock:
            prepared = self._prepared(command, list(apertures) + [points])
            result, t, used = self._session.pulse_columns(command.code, prepared, command.name,
                                                          tuple(responses[:3]), int(start_length))
        return result, float(t[0, 0]), used

    def _after(self, command, values, results):
        """Keeps the apertures and the description in step with a command that succeeded."""
        if command.kind == "constructor":
            key = next(self._keys)
            made = Aperture(self, int(results[0][0, 0]), key)
            self._apertures[key] = made
            self._record(command, values, key)
            return made
        if command.kind == "free":
            values[0]._freed = True
            self._journal = [c for c in self._journal if c.key != values[0]._key]
        elif command.name == "ekvara_end":
            for aperture in list(self._apertures.values()):
                aperture._freed = True
            self._journal = []
        elif command.kind == "setting":
            self._record(command, values, None)
        elif command.kind == "aperture":
            self._record(command, values, values[0]._key)
        return None

    def _record(self, command, values, key):
        call = RecordedCall(command.name, tuple(_frozen(v) for v in values), key, command.group)
        if call.group is not None:
            self._drop_replaced(call)
        self._journal.append(call)

    def _drop_replaced(self, call):
        """Drops the earlier call of the same group on the same aperture, which `call`
        replaces, unless a call that read its value came after it."""
        readers = READ_BY.get(call.group, ())
        for k in range(len(self._journal) - 1, -1, -1):
            earlier = self._journal[k]
            if earlier.key != call.key:
                continue
            if earlier.group in readers:
                return
            if earlier.group == call.group:
                del self._journal[k]
                return


def _usage(command):
    args = ", ".join(name for name, _ in command.args)
    results = {None: "", "aperture": "Th = ", "matrix": "data = ",
               "signal": "%s, start_time = " % command.name[5:]}[command.result]
    return "%ssim.%s(%s)" % (results, command.name, args)


def _method(command):
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    for name, _ in command.args:
        default = command.defaults.get(name, inspect.Parameter.empty)
        parameters.append(inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default))
    signature = inspect.Signature(parameters)

    def method(self, *args, **kwargs):
        bound = signature.bind(self, *args, **kwargs)
        bound.apply_defaults()
        return self._run(command, [bound.arguments[name] for name, _ in command.args])

    method.__name__ = command.name
    method.__qualname__ = "Simulator." + command.name
    method.__signature__ = signature
    method.__doc__ = "Python: %s\n\n%s" % (_usage(command), HELP.get(command.name, ""))
    return method


for _command in COMMANDS:
    setattr(Simulator, _command.name, _method(_command))
del _command

# The commands that can run as pieces of a field map.
_PIECES = {c.name: c for c in COMMANDS if c.name in ("calc_hp", "calc_hhp")}
