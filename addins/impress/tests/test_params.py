"""Reading page payloads, drawing random values, routing the toolbar's commands (no LibreOffice needed)."""

import json
import os
import random

import pytest

from lumora_impress import files, params, routes, wire

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


@pytest.mark.parametrize(
    "payload, expected",
    [
        ("0" + "01(10,20,30)211", dict(target=0, controlled=True, hsl=(10, 20, 30), vary=2, sort=1, uniform=True)),
        ("0" + "20(0,0,100)000", dict(target=2, controlled=False)),
        ("1" + "3(400,200)20", dict(scheme=3, low=200, high=400, sort=2)),
        ("2" + "210", dict(scheme=2, sort=1)),
        ("3" + "(0,360)00", dict(low=0, high=360)),
        ("4" + "(100,0)11", dict(low=0, high=100, uniform=True)),
    ],
)
def test_reads_every_randomiser_tab(payload, expected):
    r = params.parse_randomize(payload)
    assert r is not None and r.tab == payload[0]
    assert {k: getattr(r, k) for k in expected} == expected


@pytest.mark.parametrize("payload", ["", "5(0,1)00", "0001(1,2,3)000", "1(0,300)00", "3(,)00", "2300", "4(0,100)0"])
def test_refuses_unreadable_randomiser_requests(payload):
    assert params.parse_randomize(payload) is None


@pytest.mark.parametrize(
    "sort, uniform, check",
    [
        (params.SORT_RANDOM, True, lambda v: all(10 <= x <= 20 for x in v)),  # uniform needs an order
        (params.SORT_ASCENDING, False, lambda v: v == sorted(v)),
        (params.SORT_DESCENDING, False, lambda v: v == sorted(v, reverse=True)),
        (params.SORT_ASCENDING, True, lambda v: v == [10, 12.5, 15, 17.5, 20]),
        (params.SORT_DESCENDING, True, lambda v: v == [20, 17.5, 15, 12.5, 10]),
    ],
)
def test_draws_values_in_the_asked_order(sort, uniform, check):
    values = params.draw(5, 10, 20, sort, uniform, random.Random(7))
    assert len(values) == 5 and all(10 <= x <= 20 for x in values) and check(values)


def test_controlled_colours_vary_only_the_chosen_component():
    r = params.parse_randomize("0" + "01(200,80,40)100")  # saturation varied
    colours = params.draw_colours(r, 6, random.Random(3))
    hsl = [params.rgb_to_hsl(c) for c in colours]
    assert all(abs(h - 200) < 3 and abs(lum - 40) < 1 for h, s, lum in hsl if s > 5)
    assert len({round(s) for _, s, _ in hsl}) > 1


@pytest.mark.parametrize(
    "payload, address, width, height",
    [
        ("http://x/a.png?width=10&height=20", "http://x/a.png", 10, 20),
        ("http://x/a.png?v=1?width=10&height=20", "http://x/a.png?v=1", 10, 20),
        ("http://x/a.png?width=ten&height=20", "http://x/a.png", None, 20),
        ("http://x/a.png", "http://x/a.png", None, None),
    ],
)
def test_splits_the_insert_request(payload, address, width, height):
    assert params.split_insert_image(payload) == params.InsertImage(address, width, height)


@pytest.mark.parametrize(
    "address, ok",
    [
        ("https://cdn.example/a.png", True),
        ("http://127.0.0.1:8080/a", True),
        ("file:///etc/passwd", False),
        ("ftp://host/a.png", False),
        ("http:///nohost", False),
        ("/local/path.png", False),
    ],
)
def test_fetches_only_web_addresses(address, ok):
    assert params.web_address(address) is ok


@pytest.mark.parametrize(
    "text, colour",
    [("#D62728", 0xD62728), ("2ca02c", 0x2CA02C), ("#abc", 0xAABBCC), ("rgb(1, 2, 3)", 0x010203), ("rgb(300,0,0)", None), ("blue", None)],
)
def test_reads_palette_colours(text, colour):
    assert params.parse_colour(text) == colour


def test_theme_payload_keeps_readable_colours_in_order():
    assert params.parse_theme("#000001,bogus,,#000003") == [1, 3]


@pytest.mark.parametrize(
    "route, signed_in, expected",
    [
        ("online_material", False, ("1online_material", "00")),
        ("a1", False, ("a1", "00")),
        ("about", False, ("4about", "01")),
        ("feedback", False, ("4feedback", "01")),
        ("5", False, ("14", "00")),
        ("5", True, ("15", "00")),
        ("nonsense", True, None),
    ],
)
def test_routes_each_tool_to_its_window(route, signed_in, expected):
    assert routes.messages_for(route, signed_in) == expected


def test_tool_flags_hide_only_their_entries():
    shown = {t.route for t in routes.TOOLS if routes.visible(t, "010111")}
    assert "0" not in shown and "2" not in shown
    assert {"1", "3", "online_material", "setting"} <= shown
    assert all(routes.visible(t, "") for t in routes.TOOLS)


def test_labels_follow_the_language_and_the_sign_in():
    profile = routes.TOOLS_BY_ROUTE[routes.PROFILE_ROUTE]
    assert routes.label(profile, "en", False) == "Sign In"
    assert routes.label(profile, "en", True) == "Account"
    assert routes.label(routes.TOOLS_BY_ROUTE["0"], "zh", True) == "配色方案"


def test_log_text_has_no_control_characters():
    assert params.escape_control("a\nb\x1b[31m\tc") == "a\\nb\\x1b[31m\\tc"


def test_codes_match_the_front_end():
    # The one declaration of the link's codes, which the host and the pages are generated from.
    with open(os.path.join(ROOT, "contract", "contract.json"), encoding="utf-8") as f:
        declared = json.load(f)["wire"]
    table = declared["vsto"]["codes"]
    ours = {
        "INSERT_THEME": wire.INSERT_THEME,
        "GET_SHAPE": wire.GET_SHAPE,
        "RANDOMIZE": wire.RANDOMIZE,
        "SELECTION": wire.SELECTION,
        "SELECTINO_SMART_SELECTION": wire.SMART_SELECTION,
        "SELECTION_INVERT_SELECTION": wire.INVERT_SELECTION,
        "UPDATE_LOGIN_STATUS": wire.UPDATE_LOGIN_STATUS,
        "INSERT_IMAGE": wire.INSERT_IMAGE,
        "ACTIVATE_WINDOW": wire.ACTIVATE_WINDOW,
        "SET_VISIBLE_EDIT_TOOLS": wire.SET_VISIBLE_EDIT_TOOLS,
        "SET_LANGUAGE": wire.SET_LANGUAGE,
        "SET_QUICKTOOLS": wire.SET_QUICKTOOLS,
        "GET_SLIDE": wire.GET_SLIDE,
        "INSERT_IMAGE_FILE": wire.INSERT_IMAGE_FILE,
    }
    assert {k: table.get(k) for k in ours} == ours
    assert declared["greetings"]["codes"] == {"HOST_GREETING": wire.GREETING_HOST, "PAGE_GREETING": wire.GREETING_PAGE}


class TestExportFolder:
    def test_made_private_and_each_export_fresh(self, tmp_path, monkeypatch):
        folder = tmp_path / "exports"
        monkeypatch.setenv(files.EXPORT_DIR_ENV, str(folder))
        a, b = files.fresh_file(".png", "shape-"), files.fresh_file(".png", "shape-")
        assert a != b and os.path.dirname(a) == str(folder)
        assert os.stat(folder).st_mode & 0o777 == 0o700

    def test_refuses_a_folder_others_may_write(self, tmp_path, monkeypatch):
        folder = tmp_path / "open"
        folder.mkdir(mode=0o777)
        os.chmod(folder, 0o777)
        monkeypatch.setenv(files.EXPORT_DIR_ENV, str(folder))
        with pytest.raises(files.UnsafeFolder):
            files.fresh_file(".png", "shape-")

    def test_refuses_a_link(self, tmp_path, monkeypatch):
        (tmp_path / "real").mkdir(mode=0o700)
        os.symlink(tmp_path / "real", tmp_path / "link")
        monkeypatch.setenv(files.EXPORT_DIR_ENV, str(tmp_path / "link"))
        with pytest.raises(files.UnsafeFolder):
            files.fresh_file(".png", "shape-")

    @pytest.mark.parametrize(
        "env, expected",
        [
            ({"XDG_RUNTIME_DIR": "/run/user/5"}, "/run/user/5/lumora-impress"),
            ({}, f"lumora-impress-{os.getuid()}"),
        ],
    )
    def test_default_place(self, monkeypatch, env, expected):
        monkeypatch.delenv(files.EXPORT_DIR_ENV, raising=False)
        monkeypatch.delenv("XDG_RUNTIME_DIR", raising=False)
        for k, v in env.items():
            monkeypatch.setenv(k, v)
        assert files.export_dir_path().endswith(expected)
