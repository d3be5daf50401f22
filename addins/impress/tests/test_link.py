"""The link server on its own (no LibreOffice needed): an idle link costs LibreOffice nothing."""

import threading

import pytest

from linkclient import Client
from lumora_impress.link import LinkServer


@pytest.fixture
def server():
    texts = []
    got = threading.Event()

    def on_text(conn, text):
        texts.append((conn.kind, text))
        got.set()

    s = LinkServer(0, on_text)
    s.start()
    s.texts, s.got = texts, got
    yield s
    s.stop()


def test_idle_connections_get_no_keepalive_pings_and_still_carry_texts(server):
    page = Client(f"ws://127.0.0.1:{server.port}", "21")
    try:
        page.send("0c1")
        assert server.got.wait(5)
        assert server.texts == [("page", "0c1")]
        (conn,) = server._conns.values()
        # websockets would ping every connection every 20 s, waking the office's link thread.
        assert conn.ws.ping_interval is None
        assert server.send_pages("2").result(5) == 1
        page.wait_text("2", timeout=5)
    finally:
        page.close()
