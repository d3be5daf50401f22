"""Test clients of the add-in link (a host or a page), and a tiny picture server."""

import asyncio
import http.server
import struct
import threading
import time
import zlib

import websockets


class _Loop:
    """One asyncio loop in a thread for every client of a test run."""

    _loop = None

    @classmethod
    def get(cls):
        if cls._loop is None:
            cls._loop = asyncio.new_event_loop()
            threading.Thread(target=cls._loop.run_forever, daemon=True).start()
        return cls._loop

    @classmethod
    def run(cls, coro, timeout=10):
        return asyncio.run_coroutine_threadsafe(coro, cls.get()).result(timeout)


class Client:
    def __init__(self, url, greeting=None, origin=None):
        self.received = []
        self._cond = threading.Condition()
        headers = {"Origin": origin} if origin else None

        async def connect():
            return await websockets.connect(url, extra_headers=headers, open_timeout=5)

        self.ws = _Loop.run(connect())
        asyncio.run_coroutine_threadsafe(self._read(), _Loop.get())
        if greeting:
            self.send(greeting)

    async def _read(self):
        try:
            async for m in self.ws:
                with self._cond:
                    self.received.append(m)
                    self._cond.notify_all()
        except websockets.ConnectionClosed:
            pass

    def send(self, text):
        _Loop.run(self.ws.send(text))

    def wait_for(self, pred, timeout=20):
        """The first received text (from the start) for which pred holds."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for m in self.received:
                    if pred(m):
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no matching message; got {self.received!r}")
                self._cond.wait(left)

    def wait_text(self, text, timeout=20):
        return self.wait_for(lambda m: m == text, timeout)

    def clear(self):
        with self._cond:
            self.received.clear()

    def close(self):
        _Loop.run(self.ws.close())


def png(width, height, rgb=(30, 120, 200)):
    """A solid-colour PNG."""
    row = b"\x00" + bytes(rgb) * width
    raw = zlib.compress(row * height)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
        + chunk(b"IDAT", raw)
        + chunk(b"IEND", b"")
    )


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", data[16:24])


class PictureServer:
    """Serves /pic/<w>x<h>.png on a free loopback port; /slow/... answers after a pause."""

    def __init__(self):
        outer = self
        self.gate = threading.Event()
        self.gate.set()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                if path.startswith("/slow/"):
                    outer.gate.wait(20)
                    path = path.replace("/slow/", "/pic/")
                if not path.startswith("/pic/"):
                    self.send_error(404)
                    return
                w, h = (int(v) for v in path[5:].removesuffix(".png").split("x"))
                body = png(w, h)
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
