"""Timing marks for the benchmarks: off unless LUMORA_ADDIN_MARKS=1.

A mark is one log line "mark <name> <seconds since the epoch> [key=value ...]".
The time is time.time(), the wall clock every process of the machine reads,
so a benchmark can set the marks beside the page's and the host's own.
Without the variable nothing is timed or written.
"""

import logging
import os
import time

MARKS_ENV = "LUMORA_ADDIN_MARKS"
PREFIX = "mark"

log = logging.getLogger("lumora_impress.marks")


def enabled():
    return os.environ.get(MARKS_ENV) == "1"


_on = enabled()


def mark(name, **fields):
    """Logs the mark `name` with the time now and the fields given, when marks are on."""
    if not _on:
        return
    now = time.time()
    extra = "".join(f" {k}={v}" for k, v in fields.items())
    log.info("%s %s %.6f%s", PREFIX, name, now, extra)
