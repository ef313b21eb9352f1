// The extension module ekvara._ekvara: the session type that runs commands, the error type
// that carries the module's texts, and the texts the package itself needs.
#include <pybind11/pybind11.h>

#include "base/messages.h"
#include "base/version.h"
#include "python_host.h"

namespace py = pybind11;

// Binds the simulator session to Python; the work itself happens in the bound methods, which all
// go through session::run. That function converts arguments under the interpreter lock, releases
// it for the command and takes it again for the results.
PYBIND11_MODULE(_ekvara, m) {
    m.doc() = "The Ekvara simulator core, one state per Session.";
    // Catches what session::run rethrows as host_error. A nested call or malformed responses throw
    // py::value_error instead, which reaches Python as ValueError, so an except clause for
    // EkvaraError does not see it.
    py::register_exception<ekvara::host_error>(m, "EkvaraError", PyExc_RuntimeError);

    // No call_guard releases the lock here: the methods touch Python objects before and after the
    // command.
    py::class_<ekvara::python::session>(m, "Session", "One simulator state with its apertures.")
        .def(py::init<>())
        .def("call", &ekvara::python::session::call, py::arg("code"), py::arg("args"), py::arg("nout"),
             py::arg("command"),
             "Runs one command: its code, its arguments and the number of results asked for.")
        .def("pulse_responses", &ekvara::python::session::pulse_responses, py::arg("code"), py::arg("args"),
             py::arg("command"),
             "The responses of a calc_hp or calc_hhp call's points and the kept pulse spectrum "
             "lengths each asks for: (samples, starts, lengths, needed, opening).")
        .def("pulse_columns", &ekvara::python::session::pulse_columns, py::arg("code"), py::arg("args"),
             py::arg("command"), py::arg("responses"), py::arg("start_length"),
             "A calc_hp or calc_hhp call's (result, start_time, used) from its points' responses, "
             "the kept pulse spectrum starting with start_length samples.");

    m.attr("version") = EKVARA_VERSION;
    m.attr("aperture_not_defined") = ekvara::msg::aperture_not_defined;
    m.attr("aperture_freed") = ekvara::msg::aperture_freed;
}
