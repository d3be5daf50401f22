"""Runs work on LibreOffice's main thread through com.sun.star.awt.AsyncCallback."""

import collections
import logging
import threading

import unohelper
from com.sun.star.awt import XCallback

log = logging.getLogger("lumora_impress.main")


class MainThread(unohelper.Base, XCallback):
    def __init__(self, ctx):
        self._async = ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.AsyncCallback", ctx)
        self._queue = collections.deque()
        self._lock = threading.Lock()

    def post(self, fn, *args):
        with self._lock:
            self._queue.append((fn, args))
        self._async.addCallback(self, None)

    def notify(self, _data):
        with self._lock:
            if not self._queue:
                return
            fn, args = self._queue.popleft()
        try:
            fn(*args)
        except Exception:
            log.exception("work on the main thread failed: %s", getattr(fn, "__name__", fn))
