"""The benchmarks' timing marks: silent by default, one parseable line each when asked (no LibreOffice needed)."""

import importlib
import logging
import re
import time

import pytest

from lumora_impress import marks

# What e2e/bench/impress.bench.ts reads: "mark NAME SECONDS[ key=value ...]".
LINE = re.compile(r"^mark (\S+) (\d+\.\d{6})((?: \S+=\S*)*)$")


@pytest.fixture
def records(monkeypatch):
    """Reloads the marks module under the environment the test set; answers the lines it logs."""
    lines = []

    class Keep(logging.Handler):
        def emit(self, record):
            lines.append(record.getMessage())

    handler = Keep()
    logger = logging.getLogger("lumora_impress.marks")
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)

    def load():
        importlib.reload(marks)
        return lines

    yield load
    logger.removeHandler(handler)
    monkeypatch.delenv(marks.MARKS_ENV, raising=False)
    importlib.reload(marks)


@pytest.mark.parametrize("value", [None, "", "0", "yes"])
def test_marks_are_off_unless_the_variable_is_1(monkeypatch, records, value):
    if value is None:
        monkeypatch.delenv(marks.MARKS_ENV, raising=False)
    else:
        monkeypatch.setenv(marks.MARKS_ENV, value)
    lines = records()
    marks.mark("insert-done", shapes=1)
    assert lines == []


def test_a_mark_carries_its_name_the_wall_clock_and_its_fields(monkeypatch, records):
    monkeypatch.setenv(marks.MARKS_ENV, "1")
    lines = records()
    before = time.time()
    marks.mark("received", conn="page", code="07")
    marks.mark("fetch-start")
    after = time.time()
    assert len(lines) == 2
    first, second = (LINE.match(line) for line in lines)
    assert first and second, lines
    assert first.group(1) == "received" and first.group(3) == " conn=page code=07"
    assert second.group(1) == "fetch-start" and second.group(3) == ""
    for m in (first, second):
        assert before - 1e-6 <= float(m.group(2)) <= after + 1e-6
