"""Writes the package's _help.py: the help text of every m-file in mex/m, keyed by name.

The Simulator's methods take their docstrings from it, so that Octave's help and Python's
help() say the same thing. The build (CMake, or setup.py for pip) runs it:

    /usr/bin/python3 python/tools/make_help.py OUTPUT_FILE
"""
import pathlib
import pprint
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def help_text(mfile):
    """The leading comment block of an m-file without its comment marks."""
    lines = []
    for line in mfile.read_text().splitlines():
        if not line.startswith("%"):
            break
        text = line[1:]
        lines.append(text[1:] if text.startswith(" ") else text)
    return "\n".join(lines).strip("\n") + "\n"


def render():
    texts = {m.stem: help_text(m) for m in sorted((ROOT / "mex" / "m").glob("*.m"))}
    return ('"""Help texts of the m-files, written by python/tools/make_help.py."""\n\n'
            "HELP = " + pprint.pformat(texts, width=100) + "\n")


if __name__ == "__main__":
    pathlib.Path(sys.argv[1]).write_text(render())
