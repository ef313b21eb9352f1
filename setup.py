"""Builds the extension module of the Python package for pip (see pyproject.toml): the whole
C++ core and the Python host in one module, with the same floating-point flags as the CMake
build, so that results are bit for bit those of the Octave module."""
import glob
import os
import re
import subprocess
import sys

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.build_py import build_py

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    text = open(os.path.join(ROOT, "src", "base", "version.h")).read()
    return re.search(r'#define EKVARA_VERSION "([0-9.]+)"', text).group(1)


class build_py_with_help(build_py):
    """Also writes ekvara/_help.py from the m-files' help texts."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "ekvara", "_help.py")
        subprocess.check_call([sys.executable, os.path.join(ROOT, "python", "tools", "make_help.py"), target])


ParallelCompile("NPY_NUM_BUILD_JOBS").install()
sources = sorted(glob.glob("src/**/*.cpp", recursive=True)) + sorted(glob.glob("python/src/*.cpp"))
module = Pybind11Extension("ekvara._ekvara", sources, include_dirs=["src", "python/src"], cxx_std=17,
                           extra_compile_args=["-ffp-contract=off", "-fno-fast-math"], extra_link_args=["-pthread"])
# Its intermediate files go beside those of CMake, not among them.
setup(version=version(), ext_modules=[module], cmdclass={"build_ext": build_ext, "build_py": build_py_with_help},
      options={"build": {"build_base": os.path.join("build", "pip")}})
