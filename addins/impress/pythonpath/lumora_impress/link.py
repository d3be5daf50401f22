"""The link's WebSocket server: one asyncio loop in a daemon thread.

It tells the host's connection (greeting "23") from page connections
("21") and hands every other text to the add-in's handler, on the loop's
thread. Sending is safe from any thread.
"""

import asyncio
import concurrent.futures
import itertools
import logging
import threading

import websockets

from . import wire

log = logging.getLogger("lumora_impress.link")

HOST, PAGE, UNKNOWN = "host", "page", "unknown"
# Our pages are served from this origin; other programs (the host) send none.
# A web page in a browser sends its own origin and is refused, so a site the
# user visits cannot drive the presentation or read the export paths.
ALLOWED_ORIGINS = [None, "lumora://localhost"]
MAX_MESSAGE = 1 << 20
# No keep-alive pings: the link is loopback only, so the kernel reports a peer
# that goes at once and nothing between the two ends drops an idle
# connection. The pings (every 20 s on each connection by default) would
# only wake LibreOffice for nothing.
PING_INTERVAL = None


class Connection:
    def __init__(self, ident, ws):
        self.id = ident
        self.ws = ws
        self.kind = UNKNOWN

    def __repr__(self):
        return f"#{self.id} {self.kind}"


class LinkServer:
    """Serves the link on 127.0.0.1:port; `on_text(conn, text)` gets every non-greeting text.

    `on_host(conn)` is called when a connection first greets as the host.
    """

    def __init__(self, port, on_text, on_host=None):
        self.port = port
        self._on_text = on_text
        self._on_host = on_host
        self._conns = {}
        self._ids = itertools.count(1)
        self._loop = None
        self._server = None
        self._ready = threading.Event()
        self._error = None
        self.thread = None

    def start(self, timeout=10):
        self.thread = threading.Thread(target=self._run, name="lumora-link", daemon=True)
        self.thread.start()
        self._ready.wait(timeout)
        if self._error:
            raise self._error

    def _run(self):
        loop = asyncio.new_event_loop()
        self._loop = loop
        asyncio.set_event_loop(loop)
        try:
            self._server = loop.run_until_complete(
                websockets.serve(
                    self._serve,
                    "127.0.0.1",
                    self.port,
                    origins=ALLOWED_ORIGINS,
                    max_size=MAX_MESSAGE,
                    ping_interval=PING_INTERVAL,
                )
            )
            self.port = self._server.sockets[0].getsockname()[1]
        except OSError as e:
            self._error = e
            self._ready.set()
            return
        self._ready.set()
        log.info("serving the link on 127.0.0.1:%d", self.port)
        loop.run_forever()

    def stop(self):
        loop = self._loop
        if not loop or not self._server:
            return

        async def close():
            self._server.close()
            await self._server.wait_closed()
            loop.stop()

        asyncio.run_coroutine_threadsafe(close(), loop)
        if self.thread:
            self.thread.join(5)

    async def _serve(self, ws, path=None):
        conn = Connection(next(self._ids), ws)
        self._conns[conn.id] = conn
        try:
            async for text in ws:
                if isinstance(text, str):
                    self._received(conn, text)
        except websockets.ConnectionClosed:
            pass
        finally:
            del self._conns[conn.id]
            log.info("connection %r closed", conn)

    def _received(self, conn, text):
        if text in (wire.GREETING_HOST, wire.GREETING_PAGE):
            kind = HOST if text == wire.GREETING_HOST else PAGE
            if conn.kind == UNKNOWN:
                conn.kind = kind
                log.info("connection %r greeted", conn)
                if kind == HOST and self._on_host:
                    self._guard(self._on_host, conn)
            elif conn.kind != kind:
                log.warning("greeting %r on connection %r ignored", text, conn)
            return
        self._guard(self._on_text, conn, text)

    @staticmethod
    def _guard(fn, *args):
        try:
            fn(*args)
        except Exception:
            log.exception("handling a link message failed")

    def has_host(self):
        return any(c.kind == HOST for c in list(self._conns.values()))

    def send_host(self, text):
        return self._send_where(lambda c: c.kind == HOST, text)

    def send_pages(self, text):
        return self._send_where(lambda c: c.kind == PAGE, text)

    def reply(self, conn, text):
        return self._send_where(lambda c: c is conn, text)

    def _send_where(self, pred, text):
        """Queues `text` to every matching connection; returns a future of how many got it."""
        loop = self._loop
        if loop is None:
            f = concurrent.futures.Future()
            f.set_result(0)
            return f

        async def send():
            n = 0
            for c in list(self._conns.values()):
                if pred(c):
                    try:
                        await c.ws.send(text)
                        n += 1
                    except websockets.ConnectionClosed:
                        pass
            if n == 0:
                log.info("no connection to send %r to", text)
            return n

        return asyncio.run_coroutine_threadsafe(send(), loop)
