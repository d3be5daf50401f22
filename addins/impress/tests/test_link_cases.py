"""The link cases the simulator passes too (tools/addin-simulator/cases/link-cases.json)."""

import json
import os
import re
import time
import zipfile

import pytest

from linkclient import png_size

CASES = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "addin-simulator", "cases", "link-cases.json")
TABLE = json.load(open(CASES, encoding="utf-8"))["cases"]


def file_is(path, kind):
    if not os.path.isfile(path):
        return False
    if kind == "png":
        return png_size(open(path, "rb").read())[0] > 0
    names = zipfile.ZipFile(path).namelist()
    return "ppt/presentation.xml" in names and len([n for n in names if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)]) == 1


def matches(text, m):
    if isinstance(m, str):
        return text == m
    found = re.search(m["re"], text, re.S)
    return bool(found) and all(file_is(found.group(int(g)), kind) for g, kind in m.get("files", {}).items())


def in_order(received, wanted):
    i = 0
    for text in received:
        if i < len(wanted) and matches(text, wanted[i]):
            i += 1
    return i == len(wanted)


@pytest.mark.parametrize("case", TABLE, ids=[c["name"] for c in TABLE])
def test_link_case(office, link, pictures, case):
    office.clear_slide()
    if case.get("given") == "a selected shape":
        office.select([office.add_rect(2000, 2000, 3000, 2000, fill=0x3366CC)])
    elif "given" in case:
        pytest.fail(f"unknown precondition {case['given']!r}")
    clients = {}
    for name in case["clients"]:
        greeting, origin = "23" if name == "host" else "21", case.get("origins", {}).get(name)
        if name in case.get("refused", []):
            with pytest.raises(Exception):
                link(greeting, origin=origin)
            continue
        clients[name] = link(greeting, origin=origin)
    time.sleep(0.5)
    for step in case["steps"]:
        clients[step["from"]].send(step["send"].replace("{pictures}", pictures.base))
    expect = case.get("expect", {})
    deadline = time.monotonic() + 30
    while not all(in_order(clients[w].received, m) for w, m in expect.items()) and time.monotonic() < deadline:
        time.sleep(0.1)
    time.sleep(1.5 if case.get("settle") else 0.3)
    for who, wanted in expect.items():
        assert in_order(clients[who].received, wanted), f"{who} got {clients[who].received!r}"
    for who, banned in case.get("never", {}).items():
        assert [t for t in clients[who].received if any(matches(t, m) for m in banned)] == []
