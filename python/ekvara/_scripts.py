"""The scripts the module asks its host to run, by their text.

The simulator core asks for exactly one, the logo at initialisation with a positive mode.
A script text that is not known here is ignored, as a failing script is in the other hosts:
no Python code is ever made from a text that comes from the module.
"""
import sys

LOGO = (
    "     _____  _  __ __     __   _     ____      _    ",
    "    | ____|| |/ / \\ \\   / /  / \\   |  _ \\    / \\   ",
    "    |  _|  | ' /   \\ \\ / /  / _ \\  | |_) |  / _ \\  ",
    "    | |___ | . \\    \\ V /  / ___ \\ |  _ <  / ___ \\ ",
    "    |_____||_|\\_\\    \\_/  /_/   \\_\\|_| \\_\\/_/   \\_\\",
    "                                                   ",
    "        )))   pulse in, echoes out   )))           ",
)


def show_logo():
    sys.stdout.write("\n" + "".join(line + "\n" for line in LOGO) + "\n")


SCRIPTS = {"ekvara_logo;": show_logo}


def run_script(text):
    action = SCRIPTS.get(text)
    if action is not None:
        action()
