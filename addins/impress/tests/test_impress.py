"""The extension in a real LibreOffice Impress: the link, the toolbar's commands and every page request."""

import os
import time
import zipfile

import pytest

from linkclient import png, png_size
from lumora_impress import slide as slide_ops

HMM_PER_PIXEL = 2540 / 96


def greeted(link, *greetings):
    clients = [link(g) for g in greetings]
    time.sleep(0.3)  # let the greetings arrive before anything is sent to them
    return clients


@pytest.fixture
def fresh(office):
    """The office with an empty current slide."""
    office.clear_slide()
    yield office


def test_starts_the_companion_when_no_host_connects(office):
    args = office.wait_until(lambda: os.path.exists(office.companion_record) and open(office.companion_record).read())
    assert args.split() == ["--data-folder", "--by-addin"]


def test_greets_the_host_with_its_type_and_asks_for_the_sign_in(link):
    host, page = greeted(link, "23", "21")
    host.wait_text("3")
    assert host.received[:2] == ["Timpress", "3"]
    assert page.received == []


def test_refuses_connections_from_web_pages(link):
    with pytest.raises(Exception):
        link("21", origin="http://evil.example")
    assert link("21", origin="lumora://localhost")


@pytest.mark.parametrize(
    "command, page_text, show",
    [
        ("vnd.lumora:online_material", "1online_material", "00"),
        ("vnd.lumora:0", "10", "00"),
        ("vnd.lumora:a2", "a2", "00"),
        ("vnd.lumora:setting", "4setting", "01"),
        ("vnd.lumora:help", "4help", "01"),
        # Nobody is signed in yet: the profile entry opens the account page.
        ("vnd.lumora:5", "14", "00"),
    ],
)
def test_toolbar_commands_route_the_pages_and_show_the_window(office, link, command, page_text, show):
    host, page1, page2 = greeted(link, "23", "21", "21")
    host.wait_text("3")
    office.press(command)
    assert page1.wait_text(page_text) and page2.wait_text(page_text)
    host.wait_text(show)
    time.sleep(0.2)
    assert page_text not in host.received and show not in page1.received


def test_profile_entry_opens_the_profile_once_signed_in(office, link):
    host, page = greeted(link, "23", "21")
    page.send("041")
    time.sleep(0.3)
    office.press("vnd.lumora:5")
    page.wait_text("15")
    page.send("040")
    time.sleep(0.3)
    office.press("vnd.lumora:5")
    page.wait_text("14")


def test_toolbar_labels_follow_the_language_and_the_tool_choices(office, link):
    (page,) = greeted(link, "21")
    assert ("素材库", True) in office.toolbar_items()
    page.send("0c0")
    page.send("0b011011")  # palettes and smart selection off
    office.wait_until(lambda: ("Material Library", True) in office.toolbar_items())
    shown = {name for name, visible in office.toolbar_items() if visible}
    assert {"Palette Generator", "Randomizer", "Settings", "Sign In"} <= shown
    assert not {"Palettes", "Smart Selection"} & shown
    page.send("041")
    office.wait_until(lambda: "Account" in dict(office.toolbar_items()))
    page.send("0b111111")
    page.send("0c1")
    page.send("040")
    office.wait_until(lambda: ("配色方案", True) in office.toolbar_items() and ("登录", True) in office.toolbar_items())


def test_inserts_a_material_at_its_size_centred_and_confirms(fresh, link, pictures):
    host, page = greeted(link, "23", "21")
    page.send(f"07{pictures.base}/pic/40x30.png?width=240&height=120")
    host.wait_text("k1")
    assert host.received[-2:] == ["a", "k1"]
    (g,) = fresh.wait_until(fresh.graphics)
    size, pos = g.getSize(), g.getPosition()
    assert (size.Width, size.Height) == (round(240 * HMM_PER_PIXEL), round(120 * HMM_PER_PIXEL))
    page_obj = fresh.page
    assert abs(pos.X + size.Width / 2 - page_obj.Width / 2) <= 1
    assert abs(pos.Y + size.Height / 2 - page_obj.Height / 2) <= 1
    assert all(m not in page.received for m in ("a", "k1"))
    # The benchmarks' timing marks stay off unless LUMORA_ADDIN_MARKS asks for them.
    assert "lumora_impress.marks" not in fresh.log_text()


def test_a_second_insert_while_one_runs_answers_wait(fresh, link, pictures):
    host, page = greeted(link, "23", "21")
    pictures.gate.clear()
    try:
        page.send(f"07{pictures.base}/slow/20x20.png?width=20&height=20")
        time.sleep(0.5)
        page.send(f"07{pictures.base}/pic/20x20.png?width=20&height=20")
        host.wait_text("w")
    finally:
        pictures.gate.set()
    host.wait_text("k1")
    time.sleep(0.5)
    assert host.received.count("a") == 1
    assert len(fresh.graphics()) == 1


@pytest.mark.parametrize(
    "payload, inserted",
    [
        ("07file:///etc/hostname?width=10&height=10", False),
        ("07ftp://127.0.0.1/x.png?width=10&height=10", False),
        ("07{base}/missing?width=10&height=10", False),
        # Without a size the picture keeps its own.
        ("07{base}/pic/10x10.png", True),
    ],
)
def test_only_fetched_pictures_are_inserted_and_confirmed(fresh, link, pictures, payload, inserted):
    host, page = greeted(link, "23", "21")
    host.wait_text("3")
    page.send(payload.format(base=pictures.base))
    time.sleep(1.5)
    assert ("a" in host.received) == inserted
    assert len(fresh.graphics()) == int(inserted)


def test_inserts_an_image_file_fitted_within_the_slide(fresh, link, tmp_path):
    big = tmp_path / "big.png"
    big.write_bytes(png(4000, 1000))
    (tmp_path / "notes.txt").write_text("not a picture")
    host, page = greeted(link, "23", "21")
    page.send("0h" + str(tmp_path / "notes.txt"))
    page.send("0h" + str(big))
    (g,) = fresh.wait_until(fresh.graphics)
    size, p = g.getSize(), fresh.page
    assert size.Width == p.Width and abs(size.Width / size.Height - 4) < 0.01
    assert host.received.count("a") == 0


def test_theme_colours_fill_the_selected_shapes_in_order_and_become_a_palette(fresh, link):
    shapes = [fresh.add_rect(1000 + i * 4000, 2000, 3000, 2000) for i in range(3)]
    other = fresh.add_rect(1000, 8000, 3000, 2000, fill=0x123456)
    fresh.select(shapes)
    (page,) = greeted(link, "21")
    page.send("00#D62728,#2CA02C,1F77B4")
    fresh.wait_until(lambda: shapes[2].FillColor == 0x1F77B4)
    assert [s.FillColor for s in shapes] == [0xD62728, 0x2CA02C, 0x1F77B4]
    assert other.FillColor == 0x123456
    assert slide_ops.master_theme_colours(fresh.page)[4:7] == [0xD62728, 0x2CA02C, 0x1F77B4]
    palette = os.path.join(fresh.profile, "user", "config", "lumora.soc")
    text = open(palette, encoding="utf-8").read()
    assert all(c in text for c in ("#d62728", "#2ca02c", "#1f77b4"))


def test_get_shape_answers_a_png_of_the_selection(fresh, link):
    a = fresh.add_rect(1000, 1000, 5080, 2540, fill=0xFF0000)
    fresh.select([a])
    asker, other = greeted(link, "21", "21")
    asker.send("01")
    answer = asker.wait_for(lambda m: m.startswith("0"))
    path = answer[1:]
    assert path.startswith(fresh.export_dir) and path.endswith(".png")
    w, h = png_size(open(path, "rb").read())
    assert abs(w / h - 2) < 0.1
    assert oct(os.stat(fresh.export_dir).st_mode & 0o777) == "0o700"
    asker.send("01")
    second = asker.wait_for(lambda m: m.startswith("0") and m != answer)
    assert second != answer
    assert other.received == []


def test_get_shape_without_a_selection_answers_nothing(fresh, link):
    fresh.add_rect(1000, 1000, 2000, 2000)
    fresh.select([])
    (page,) = greeted(link, "21")
    page.send("01")
    time.sleep(1.5)
    assert not [m for m in page.received if m.startswith("0")]
    assert "no selected shape" in fresh.log_text()


def test_get_slide_answers_a_one_slide_pptx_and_its_picture(fresh, link):
    fresh.add_rect(1000, 1000, 4000, 4000, fill=0x00AA00)
    pages = fresh.doc.getDrawPages()
    pages.insertNewByIndex(0)  # a second slide, after the current one
    (page,) = greeted(link, "21")
    page.send("0f")
    answer = page.wait_for(lambda m: m.startswith("0") and "!" in m, timeout=60)
    pptx, picture = answer[1:].split("!")
    assert pptx.endswith(".pptx") and picture.endswith(".png")
    assert "ppt/slides/slide1.xml" in zipfile.ZipFile(pptx).namelist()
    copy = fresh.load(pptx)
    try:
        assert copy.getDrawPages().getCount() == 1
        shapes = copy.getDrawPages().getByIndex(0)
        assert any(shapes.getByIndex(i).FillColor == 0x00AA00 for i in range(shapes.getCount()))
    finally:
        copy.close(True)
    w, h = png_size(open(picture, "rb").read())
    assert w == 1280 and h > 0
    pages.remove(pages.getByIndex(1))


@pytest.mark.parametrize(
    "payload, read, low, high",
    [
        # Fill colour, controlled: lightness varied around HSL(120, 100, 50).
        ("02001(120,100,50)200", lambda s: s.FillColor, None, None),
        ("023(30,60)00", lambda s: slide_ops.from_rotate_angle(s.RotateAngle), 30, 60),
        ("024(20,40)00", lambda s: s.FillTransparence, 20, 40),
        ("0211(50,100)00", lambda s: s.getSize().Height / (2540 / 72), 50, 100),
    ],
)
def test_randomizer_changes_the_selected_shapes_within_the_range(fresh, link, payload, read, low, high):
    shapes = [fresh.add_rect(1000 + i * 3000, 2000, 2000, 2000, fill=0x808080) for i in range(4)]
    untouched = fresh.add_rect(1000, 9000, 2000, 2000, fill=0x808080)
    fresh.select(shapes)
    before = [read(s) for s in shapes]
    (page,) = greeted(link, "21")
    page.send(payload)
    fresh.wait_until(lambda: [read(s) for s in shapes] != before)
    values = [read(s) for s in shapes]
    if low is None:
        # The colour case: hue 120 and saturation 100 kept, lightness drawn.
        # Every such colour is pure green mixed with black or with white.
        rgb = [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values]
        assert all(r == b and (r == 0 or g == 255) for r, g, b in rgb), [f"{v:06x}" for v in values]
        assert len(set(values)) > 1
    else:
        assert all(low - 0.5 <= v <= high + 0.5 for v in values), values
    assert read(untouched) == read(fresh.add_rect(1000, 9000, 2000, 2000, fill=0x808080))


@pytest.mark.parametrize("target, read", [("1", lambda s: s.LineColor), ("2", lambda s: s.CharColor)])
def test_randomizer_colours_lines_or_text_and_leaves_the_fill(fresh, link, target, read):
    shapes = [fresh.add_rect(1000 + i * 3000, 2000, 2000, 2000, fill=0x808080) for i in range(3)]
    for s in shapes:
        s.setString("A")
        s.LineColor = s.CharColor = 0x000001
    fresh.select(shapes)
    (page,) = greeted(link, "21")
    page.send("020" + target + "0(0,0,100)000")
    fresh.wait_until(lambda: all(read(s) != 0x000001 for s in shapes))
    assert [s.FillColor for s in shapes] == [0x808080] * 3


def test_randomizer_ascending_uniform_angles_step_evenly(fresh, link):
    shapes = [fresh.add_rect(1000 + i * 3000, 2000, 2000, 2000) for i in range(4)]
    fresh.select(shapes)
    (page,) = greeted(link, "21")
    page.send("023(0,90)11")
    fresh.wait_until(lambda: round(slide_ops.from_rotate_angle(shapes[3].RotateAngle)) == 90)
    assert [round(slide_ops.from_rotate_angle(s.RotateAngle)) for s in shapes] == [0, 30, 60, 90]


def test_position_within_the_slide_keeps_shapes_on_it(fresh, link):
    shapes = [fresh.add_rect(0, 0, 3000, 2000) for _ in range(5)]
    fresh.select(shapes)
    (page,) = greeted(link, "21")
    page.send("022200")
    fresh.wait_until(lambda: any(s.getPosition().X for s in shapes))
    p = fresh.page
    for s in shapes:
        pos = s.getPosition()
        assert 0 <= pos.X <= p.Width - 3000 and 0 <= pos.Y <= p.Height - 2000


def test_smart_selection_by_fill_colour_then_invert(fresh, link):
    red = [fresh.add_rect(1000 + i * 3000, 2000, 2000, 2000, fill=0xFF0000) for i in range(3)]
    blue = [fresh.add_rect(1000 + i * 3000, 6000, 2000 + i * 100, 2000, fill=0x0000FF) for i in range(2)]
    (page,) = greeted(link, "21")
    fresh.select(red[:1])
    page.wait_text("21")
    page.clear()
    page.send("03" + "0" + "00100000")
    page.wait_text("22")
    assert sorted(s.ZOrder for s in fresh.selected()) == sorted(s.ZOrder for s in red)
    page.send("031")
    fresh.wait_until(lambda: sorted(s.ZOrder for s in fresh.selected()) == sorted(s.ZOrder for s in blue))
    page.clear()
    fresh.select([])
    page.wait_text("20")


def test_smart_selection_matches_every_flagged_property(fresh, link):
    a = fresh.add_rect(1000, 1000, 2000, 2000, fill=0xFF0000)
    same_colour_other_size = fresh.add_rect(4000, 1000, 3000, 2000, fill=0xFF0000)
    same_both = fresh.add_rect(8000, 1000, 2000, 2000, fill=0xFF0000)
    fresh.add_rect(12000, 1000, 2000, 2000, fill=0x00FF00)
    fresh.select([a])
    (page,) = greeted(link, "21")
    page.send("03" + "0" + "00110000")  # solid fill colour and size
    page.wait_text("22")
    assert sorted(s.ZOrder for s in fresh.selected()) == sorted([a.ZOrder, same_both.ZOrder])
    assert same_colour_other_size.ZOrder not in [s.ZOrder for s in fresh.selected()]


def test_log_lines_escape_control_characters(office, link):
    (page,) = greeted(link, "21")
    page.send("0z\nforged line")
    office.wait_until(lambda: "forged line" in office.log_text())
    assert not any(line.startswith("forged line") for line in office.log_text().splitlines())


def test_activate_brings_the_presentation_window_back(office, link):
    window = office.controller.getFrame().getContainerWindow()
    window.setVisible(False)
    (page,) = greeted(link, "21")
    page.send("09")
    office.wait_until(window.isVisible)


# Closes the presentation: keep it last in the file.
def test_closing_the_last_presentation_window_tells_the_host_to_quit(office, link):
    host, page = greeted(link, "23", "21")
    host.wait_text("3")
    office.doc.close(True)
    host.wait_text("2")
    assert "2" not in page.received
    # With no slide left an insertion is answered "select a slide".
    page.send("07http://127.0.0.1:9/a.png?width=10&height=10")
    host.wait_text("s")
