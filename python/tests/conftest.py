"""Shared fixtures: the sample product, its truth, the vuziza tool (the C++
library's answers as users get them) and the corpus folder."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "data" / "sample" / "sample-product.ntf"
TRUTH = ROOT / "data" / "sample" / "sample-product.truth"
CORPUS = ROOT / "tests" / "data" / "nitf-corpus"


@pytest.fixture(scope="session")
def sample():
    return str(SAMPLE)


@pytest.fixture(scope="session")
def truth():
    """Rows of chip x, chip y, latitude, longitude, elevation."""
    return np.loadtxt(TRUTH)


@pytest.fixture(scope="session")
def model(sample):
    import vuziza

    return vuziza.Model(sample)


@pytest.fixture(scope="session")
def tool():
    """Runs the vuziza command (its --json output) and returns the parsed lines."""
    path = os.environ.get("VUZIZA_TOOL") or shutil.which("vuziza")
    if not path:
        pytest.skip("the vuziza tool is not built (VUZIZA_BUILD_TOOLS)")

    def run(*args, stdin=None, check=True):
        done = subprocess.run([path, *map(str, args), "--json"], input=stdin, text=True,
                              capture_output=True, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"vuziza {' '.join(map(str, args))}: {done.stderr}")
        return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]

    run.path = path
    return run
