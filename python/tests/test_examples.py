"""The Python examples run at reduced size, print their physics check and write their PNG."""
import re
import pathlib
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


@pytest.mark.parametrize("script,expected", [
    ("focused_field.py", "The emitted field is in"),
    ("bmode_cyst.py", "The B-mode image is in"),
])
def test_example_writes_its_picture(tmp_path, script, expected):
    run = subprocess.run([sys.executable, str(EXAMPLES / script), "--small", "--output", str(tmp_path)],
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert expected in run.stdout
    picture = run.stdout.split(expected)[1].split()[0]
    assert pathlib.Path(picture).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    peak = re.search(r"on-axis pressure at z = ([0-9.]+) mm", run.stdout)
    if peak:  # the focused beam is strongest near its 50 mm focus
        assert abs(float(peak.group(1)) - 50) <= 8


def test_readme_python_example_runs_as_printed():
    readme = (EXAMPLES.parents[1] / "README.md").read_text()
    code = readme.split("## Using it from Python", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    # The peak of the focused beam lies near its 40 mm focus.
    assert abs(float(run.stdout.split()[-1]) - 0.04) < 0.01
