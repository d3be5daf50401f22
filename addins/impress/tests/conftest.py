import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "pythonpath"))

from linkclient import Client, PictureServer  # noqa: E402


@pytest.fixture(scope="module")
def office():
    """One LibreOffice per test file, with a stand-in companion that records its arguments."""
    from office import Office, free_port

    port = free_port()
    import tempfile

    record = tempfile.mktemp(prefix="lumora-companion-args-")
    companion = os.path.join(HERE, "fake_companion.sh")
    o = Office(port, env={"LUMORA_COMPANION": companion, "LUMORA_COMPANION_WAIT": "2", "FAKE_COMPANION_RECORD": record})
    o.companion_record = record
    o.wait_until(lambda: "serving the link" in o.log_text(), timeout=60)
    yield o
    o.close()
    if os.path.exists(record):
        os.unlink(record)


@pytest.fixture(scope="module")
def pictures():
    s = PictureServer()
    yield s
    s.close()


@pytest.fixture
def link(office):
    """Connects clients to the office's link and closes them after the test."""
    opened = []

    def connect(greeting=None, origin=None):
        c = Client(f"ws://127.0.0.1:{office.addin_port}", greeting, origin)
        opened.append(c)
        return c

    yield connect
    for c in opened:
        c.close()
