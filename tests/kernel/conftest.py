import os
import sys

# Keep the source tree free of compiled files also when pytest runs by hand.
sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

import pytest  # noqa: E402

from kernelsession import KernelSession  # noqa: E402


@pytest.fixture
def make_kernel():
    """Start kernels with a given configuration; all are killed at the end of the test."""
    sessions = []

    def start(info=None, env=None, cwd=None, wait=True, relay=False, breakpoints=None):
        session = KernelSession(info, env, cwd, relay=relay, breakpoints=breakpoints)
        sessions.append(session)
        if wait:
            session.wait_ready()
        return session

    yield start
    for session in sessions:
        session.close()


@pytest.fixture
def kernel(make_kernel):
    return make_kernel()
