"""Reading the payloads pages send, and drawing the randomiser's values.

Pure functions: nothing here touches LibreOffice, so they are tested alone.
"""

import colorsys
import random
import re
from dataclasses import dataclass
from urllib.parse import urlsplit

# Randomiser tabs (first payload digit) and the shared codes.
TAB_COLOR, TAB_SIZE, TAB_POSITION, TAB_ANGLE, TAB_TRANSPARENCY = "01234"
SORT_RANDOM, SORT_ASCENDING, SORT_DESCENDING = 0, 1, 2
COLOR_FILL, COLOR_LINE, COLOR_TEXT = 0, 1, 2
VARY_HUE, VARY_SATURATION, VARY_LIGHTNESS = 0, 1, 2
SIZE_WIDTH, SIZE_HEIGHT, SIZE_BOTH, SIZE_LOCKED = 0, 1, 2, 3
MOVE_HORIZONTAL, MOVE_VERTICAL, MOVE_WITHIN = 0, 1, 2

# Smart selection properties, in wire order.
CRITERIA = (
    "shape type",
    "fill type",
    "solid fill colour",
    "size",
    "line colour",
    "line weight",
    "text colour",
    "transparency",
)


@dataclass(frozen=True)
class InsertImage:
    address: str
    width: int | None
    height: int | None


def split_insert_image(payload: str) -> InsertImage:
    """The address and the size a page appended as "?width=..&height=..".

    A size that is not a whole number reads as unknown (None).
    """
    m = re.fullmatch(r"(.*)\?width=([^&]*)&height=(.*)", payload, re.S)
    if not m:
        return InsertImage(payload, None, None)
    num = lambda s: int(s) if re.fullmatch(r"\d{1,6}", s) else None  # noqa: E731
    return InsertImage(m.group(1), num(m.group(2)), num(m.group(3)))


def web_address(address: str) -> bool:
    """Only http and https addresses with a host are fetched."""
    try:
        parts = urlsplit(address)
    except ValueError:
        return False
    return parts.scheme in ("http", "https") and bool(parts.hostname)


def parse_colour(text: str) -> int | None:
    """A colour as 0xRRGGBB from "#RRGGBB", "RRGGBB", "#RGB" or "rgb(r, g, b)"."""
    t = text.strip()
    m = re.fullmatch(r"#?([0-9a-fA-F]{6})", t)
    if m:
        return int(m.group(1), 16)
    m = re.fullmatch(r"#?([0-9a-fA-F]{3})", t)
    if m:
        return int("".join(c * 2 for c in m.group(1)), 16)
    m = re.fullmatch(r"rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,[^)]*)?\)", t)
    if m and all(int(v) <= 255 for v in m.groups()):
        r, g, b = (int(v) for v in m.groups())
        return (r << 16) | (g << 8) | b
    return None


def parse_theme(payload: str) -> list[int]:
    """The colours of an INSERT_THEME payload, unreadable entries left out."""
    colours = (parse_colour(p) for p in payload.split(",") if p.strip())
    return [c for c in colours if c is not None]


def parse_selection_flags(flags: str) -> list[bool] | None:
    if not re.fullmatch(r"[01]{8}", flags):
        return None
    return [f == "1" for f in flags]


@dataclass(frozen=True)
class Randomize:
    tab: str
    # Colour: target, controlled range, start HSL, component; size: scheme;
    # position: direction. Unused fields keep their defaults.
    target: int = 0
    controlled: bool = False
    hsl: tuple[int, int, int] = (0, 0, 100)
    vary: int = VARY_HUE
    scheme: int = 0
    low: float = 0
    high: float = 0
    sort: int = SORT_RANDOM
    uniform: bool = False


_NUM = r"(-?\d+(?:\.\d+)?)"
_COLOR = re.compile(r"([012])([01])\(" + _NUM + "," + _NUM + "," + _NUM + r"\)([012])([012])([01])")
_SIZE = re.compile(r"([0-3])\(" + _NUM + "," + _NUM + r"\)([012])([01])")
_POSITION = re.compile(r"([012])([012])([01])")
_RANGE = re.compile(r"\(" + _NUM + "," + _NUM + r"\)([012])([01])")


def parse_randomize(payload: str) -> Randomize | None:
    """A RANDOMIZE payload (tab digit + the tab's data); None when unreadable.

    A range given high-to-low is ordered; the page does the same before sending.
    """
    tab, data = payload[:1], payload[1:]
    if tab == TAB_COLOR and (m := _COLOR.fullmatch(data)):
        h, s, lum = (int(float(v)) for v in m.group(3, 4, 5))
        return Randomize(
            tab,
            target=int(m.group(1)),
            controlled=m.group(2) == "1",
            hsl=(h % 361, min(max(s, 0), 100), min(max(lum, 0), 100)),
            vary=int(m.group(6)),
            sort=int(m.group(7)),
            uniform=m.group(8) == "1",
        )
    if tab == TAB_SIZE and (m := _SIZE.fullmatch(data)):
        low, high = sorted((float(m.group(2)), float(m.group(3))))
        return Randomize(tab, scheme=int(m.group(1)), low=low, high=high, sort=int(m.group(4)), uniform=m.group(5) == "1")
    if tab == TAB_POSITION and (m := _POSITION.fullmatch(data)):
        return Randomize(tab, scheme=int(m.group(1)), sort=int(m.group(2)), uniform=m.group(3) == "1")
    if tab in (TAB_ANGLE, TAB_TRANSPARENCY) and (m := _RANGE.fullmatch(data)):
        low, high = sorted((float(m.group(1)), float(m.group(2))))
        return Randomize(tab, low=low, high=high, sort=int(m.group(3)), uniform=m.group(4) == "1")
    return None


def draw(n: int, low: float, high: float, sort: int, uniform: bool, rng: random.Random) -> list[float]:
    """n values within [low, high]: random, or sorted, or sorted in equal steps."""
    if n <= 0:
        return []
    if uniform and sort != SORT_RANDOM:
        step = (high - low) / (n - 1) if n > 1 else 0
        values = [low + i * step for i in range(n)]
    else:
        values = [rng.uniform(low, high) for _ in range(n)]
    if sort == SORT_ASCENDING:
        values.sort()
    elif sort == SORT_DESCENDING:
        values.sort(reverse=True)
    return values


def draw_colours(r: Randomize, n: int, rng: random.Random) -> list[int]:
    """n colours as 0xRRGGBB: any colour, or the start colour with one HSL component drawn."""
    if not r.controlled:
        hues = draw(n, 0, 360, r.sort, r.uniform, rng)
        return [hsl_to_rgb(h, rng.uniform(40, 100), rng.uniform(25, 75)) for h in hues]
    h, s, lum = r.hsl
    top = 360 if r.vary == VARY_HUE else 100
    out = []
    for v in draw(n, 0, top, r.sort, r.uniform, rng):
        hsl = [h, s, lum]
        hsl[r.vary] = v
        out.append(hsl_to_rgb(*hsl))
    return out


def hsl_to_rgb(h: float, s: float, lum: float) -> int:
    """Hue in degrees, saturation and lightness in percent, to 0xRRGGBB."""
    r, g, b = colorsys.hls_to_rgb((h % 360) / 360, lum / 100, s / 100)
    return (round(r * 255) << 16) | (round(g * 255) << 8) | round(b * 255)


def rgb_to_hsl(rgb: int) -> tuple[float, float, float]:
    r, g, b = ((rgb >> 16) & 255) / 255, ((rgb >> 8) & 255) / 255, (rgb & 255) / 255
    h, lum, s = colorsys.rgb_to_hls(r, g, b)
    return h * 360, s * 100, lum * 100


def escape_control(text: str) -> str:
    """A text for one log line: control characters (newlines among them) escaped."""
    return "".join(c if c.isprintable() or c == " " else c.encode("unicode_escape").decode("ascii") for c in text)
