"""What the add-in does to the presentation: every function runs on the main thread."""

import logging
import os
import random
import xml.sax.saxutils

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import PropertyValue

from . import params

log = logging.getLogger("lumora_impress.slide")

PRESENTATION = "com.sun.star.presentation.PresentationDocument"
PPTX_FILTER = "Impress MS PowerPoint 2007 XML"
ODP_FILTER = "impress8"
PALETTE_FILE = "lumora.soc"
# 1/100 mm per pixel at 96 dpi and per point.
HMM_PER_PIXEL = 2540 / 96
HMM_PER_POINT = 2540 / 72
SLIDE_PICTURE_WIDTH = 1280


def prop(name, value):
    return PropertyValue(Name=name, Value=value)


def is_presentation(model):
    try:
        return model is not None and model.supportsService(PRESENTATION)
    except AttributeError:
        return False


def is_hidden(model):
    return any(a.Name == "Hidden" and a.Value for a in model.getArgs())


def presentations(desktop):
    """The open presentations shown in a window."""
    out = []
    comps = desktop.getComponents().createEnumeration()
    while comps.hasMoreElements():
        m = comps.nextElement()
        if is_presentation(m) and not is_hidden(m):
            out.append(m)
    return out


def active_presentation(desktop):
    """The presentation of the active window, else the first one open."""
    current = desktop.getCurrentComponent()
    if is_presentation(current) and not is_hidden(current):
        return current
    docs = presentations(desktop)
    return docs[0] if docs else None


def current_page(model):
    if model is None:
        return None
    controller = model.getCurrentController()
    if controller is None:
        return None
    try:
        return controller.getCurrentPage()
    except AttributeError:
        return None


def selected_shapes(model):
    """The shapes selected in the model's window, in selection order."""
    sel = model.getCurrentController().getSelection()
    if sel is None:
        return []
    if hasattr(sel, "getCount") and hasattr(sel, "getByIndex"):
        return [sel.getByIndex(i) for i in range(sel.getCount())]
    if hasattr(sel, "getShapeType"):
        return [sel]
    return []


def page_shapes(page):
    return [page.getByIndex(i) for i in range(page.getCount())]


def select(ctx, model, shapes):
    controller = model.getCurrentController()
    coll = ctx.ServiceManager.createInstanceWithContext("com.sun.star.drawing.ShapeCollection", ctx)
    for s in shapes:
        coll.add(s)
    controller.select(coll)


# --- inserting pictures -------------------------------------------------


def graphic_from_bytes(ctx, data):
    smgr = ctx.ServiceManager
    stream = smgr.createInstanceWithContext("com.sun.star.io.SequenceInputStream", ctx)
    stream.initialize((uno.ByteSequence(data),))
    provider = smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    graphic = provider.queryGraphic((prop("InputStream", stream),))
    if graphic is None:
        raise ValueError("not a picture LibreOffice can read")
    return graphic


def natural_size(graphic):
    """A graphic's own size in 1/100 mm (its pixels at 96 dpi when it carries no physical size)."""
    size = graphic.Size100thMM
    if size.Width > 0 and size.Height > 0:
        return size.Width, size.Height
    px = graphic.SizePixel
    return round(px.Width * HMM_PER_PIXEL), round(px.Height * HMM_PER_PIXEL)


def fit(width, height, page_w, page_h):
    """Scales (width, height) down, keeping its ratio, until it fits the slide."""
    scale = min(1.0, page_w / width, page_h / height) if width > 0 and height > 0 else 1.0
    return max(1, round(width * scale)), max(1, round(height * scale))


def insert_picture(ctx, model, page, data, width_px=None, height_px=None):
    """Puts the picture centred on `page`: at the asked pixel size, else its own; never larger than the slide."""
    graphic = graphic_from_bytes(ctx, data)
    if width_px and height_px:
        w, h = round(width_px * HMM_PER_PIXEL), round(height_px * HMM_PER_PIXEL)
    else:
        w, h = natural_size(graphic)
    w, h = fit(w, h, page.Width, page.Height)
    shape = model.createInstance("com.sun.star.drawing.GraphicObjectShape")
    page.add(shape)
    shape.Graphic = graphic
    shape.setSize(Size(w, h))
    shape.setPosition(Point((page.Width - w) // 2, (page.Height - h) // 2))
    return shape


# --- theme colours ------------------------------------------------------

# A master page's theme holds twelve colours: dark 1, light 1, dark 2,
# light 2, six accents, hyperlink, followed hyperlink. A master without a
# theme starts from these.
DEFAULT_SCHEME = (0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72)
ACCENT_FIRST = 4
THEME_NAME = "LUMORA"


def set_master_theme(page, colours):
    """Makes the colours the master page's accent colours, where this version has master themes."""
    master = page.MasterPage
    if not master.getPropertySetInfo().hasPropertyByName("Theme"):
        log.info("this LibreOffice has no master page theme; palette and fills only")
        return False
    theme = {pv.Name: pv.Value for pv in (master.Theme or ())}
    scheme = list(theme.get("ColorScheme") or DEFAULT_SCHEME)
    scheme += DEFAULT_SCHEME[len(scheme):]
    for k, c in enumerate(colours[:6]):
        scheme[ACCENT_FIRST + k] = c
    theme.setdefault("Name", THEME_NAME)
    theme.setdefault("ColorSchemeName", THEME_NAME)
    values = (
        prop("Name", theme["Name"]),
        prop("ColorSchemeName", theme["ColorSchemeName"]),
        prop("ColorScheme", uno.Any("[]long", tuple(scheme))),
    )
    uno.invoke(master, "setPropertyValue", ("Theme", uno.Any("[]com.sun.star.beans.PropertyValue", values)))
    return True


def master_theme_colours(page):
    return list({pv.Name: pv.Value for pv in (page.MasterPage.Theme or ())}.get("ColorScheme") or ())


def palette_xml(name, colours):
    rows = "".join(
        f'<draw:color draw:name={xml.sax.saxutils.quoteattr(f"{name} {i + 1}")} draw:color="#{c:06x}"/>\n'
        for i, c in enumerate(colours)
    )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<ooo:color-table xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
        'xmlns:xlink="http://www.w3.org/1999/xlink" '
        'xmlns:svg="http://www.w3.org/2000/svg" '
        'xmlns:ooo="http://openoffice.org/2004/office">\n' + rows + "</ooo:color-table>\n"
    )


def write_palette(ctx, colours):
    """The colours as the colour pickers' palette "lumora" (a .soc file in the user profile)."""
    paths = ctx.ServiceManager.createInstanceWithContext("com.sun.star.util.PathSettings", ctx)
    folder = uno.fileUrlToSystemPath(paths.UserConfig)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, PALETTE_FILE)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(palette_xml("LUMORA", colours))
    os.replace(tmp, path)
    return path


def fill_shapes(shapes, colours):
    """Gives the shapes solid fills with the colours, in order (round again when there are more shapes)."""
    from com.sun.star.drawing.FillStyle import SOLID

    for i, s in enumerate(shapes):
        try:
            s.FillStyle = SOLID
            s.FillColor = colours[i % len(colours)]
        except Exception:
            log.info("shape %d has no fill", i)


# --- exports ------------------------------------------------------------


def export_png(ctx, source, path, pixel_width=None):
    """A PNG of a shape, a collection of shapes or a whole slide."""
    f = ctx.ServiceManager.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter", ctx)
    f.setSourceDocument(source)
    desc = [prop("URL", uno.systemPathToFileUrl(path)), prop("MediaType", "image/png")]
    if pixel_width:
        height = round(pixel_width * source.Height / source.Width)
        data = (prop("PixelWidth", pixel_width), prop("PixelHeight", height))
        desc.append(prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", data)))
    f.filter(tuple(desc))


def export_selection(ctx, model, path):
    shapes = selected_shapes(model)
    if not shapes:
        raise LookupError("no shape is selected")
    source = shapes[0]
    if len(shapes) > 1:
        source = ctx.ServiceManager.createInstanceWithContext("com.sun.star.drawing.ShapeCollection", ctx)
        for s in shapes:
            source.add(s)
    export_png(ctx, source, path)


def export_slide(ctx, desktop, model, page, pptx_path, png_path, scratch_path):
    """The current slide alone as a .pptx (through a hidden copy of the document) and as a PNG."""
    export_png(ctx, page, png_path, SLIDE_PICTURE_WIDTH)
    number = page.Number
    model.storeToURL(uno.systemPathToFileUrl(scratch_path), (prop("FilterName", ODP_FILTER),))
    copy = desktop.loadComponentFromURL(uno.systemPathToFileUrl(scratch_path), "_blank", 0, (prop("Hidden", True),))
    try:
        pages = copy.getDrawPages()
        for i in reversed(range(pages.getCount())):
            if i != number - 1:
                pages.remove(pages.getByIndex(i))
        copy.storeToURL(uno.systemPathToFileUrl(pptx_path), (prop("FilterName", PPTX_FILTER),))
    finally:
        copy.close(True)
        os.unlink(scratch_path)


# --- randomiser ---------------------------------------------------------


def randomize(shapes, page, r, rng=None):
    """Applies one randomiser request to the shapes, in selection order."""
    rng = rng or random.Random()
    n = len(shapes)
    if r.tab == params.TAB_COLOR:
        colours = params.draw_colours(r, n, rng)
        for s, c in zip(shapes, colours):
            set_colour(s, r.target, c)
    elif r.tab == params.TAB_SIZE:
        randomize_size(shapes, r, rng)
    elif r.tab == params.TAB_POSITION:
        randomize_position(shapes, page, r, rng)
    elif r.tab == params.TAB_ANGLE:
        for s, v in zip(shapes, params.draw(n, r.low, r.high, r.sort, r.uniform, rng)):
            s.RotateAngle = to_rotate_angle(v)
    elif r.tab == params.TAB_TRANSPARENCY:
        for s, v in zip(shapes, params.draw(n, r.low, r.high, r.sort, r.uniform, rng)):
            s.FillTransparence = round(min(max(v, 0), 100))


def to_rotate_angle(degrees):
    """Clockwise degrees (the page's sense) to LibreOffice's counter-clockwise 1/100 degrees."""
    return round(-degrees * 100) % 36000


def from_rotate_angle(value):
    return ((36000 - value) % 36000) / 100


def set_colour(shape, target, colour):
    from com.sun.star.drawing.FillStyle import SOLID
    from com.sun.star.drawing.LineStyle import NONE as NO_LINE
    from com.sun.star.drawing.LineStyle import SOLID as SOLID_LINE

    if target == params.COLOR_FILL:
        shape.FillStyle = SOLID
        shape.FillColor = colour
    elif target == params.COLOR_LINE:
        if shape.LineStyle == NO_LINE:
            shape.LineStyle = SOLID_LINE
        shape.LineColor = colour
    else:
        shape.CharColor = colour
        text = shape.getText()
        cursor = text.createTextCursor()
        cursor.gotoStart(False)
        cursor.gotoEnd(True)
        cursor.CharColor = colour


def randomize_size(shapes, r, rng):
    """Width and/or height drawn in points within the range; the top-left corner stays."""
    n = len(shapes)
    widths = params.draw(n, r.low, r.high, r.sort, r.uniform, rng)
    heights = params.draw(n, r.low, r.high, r.sort, r.uniform, rng)
    for s, w_pt, h_pt in zip(shapes, widths, heights):
        size = s.getSize()
        w = max(1, round(w_pt * HMM_PER_POINT))
        h = max(1, round(h_pt * HMM_PER_POINT))
        if r.scheme == params.SIZE_WIDTH:
            new = Size(w, size.Height)
        elif r.scheme == params.SIZE_HEIGHT:
            new = Size(size.Width, h)
        elif r.scheme == params.SIZE_BOTH:
            new = Size(w, h)
        else:
            ratio = size.Height / size.Width if size.Width else 1
            new = Size(w, max(1, round(w * ratio)))
        s.setSize(new)


def randomize_position(shapes, page, r, rng):
    """Moves the shapes within the slide: across, down, or anywhere."""
    n = len(shapes)
    xs = params.draw(n, 0, 1, r.sort, r.uniform, rng)
    ys = params.draw(n, 0, 1, r.sort, r.uniform, rng)
    for s, fx, fy in zip(shapes, xs, ys):
        pos, size = s.getPosition(), s.getSize()
        room_x, room_y = max(0, page.Width - size.Width), max(0, page.Height - size.Height)
        x = round(fx * room_x) if r.scheme in (params.MOVE_HORIZONTAL, params.MOVE_WITHIN) else pos.X
        y = round(fy * room_y) if r.scheme in (params.MOVE_VERTICAL, params.MOVE_WITHIN) else pos.Y
        s.setPosition(Point(x, y))


# --- smart selection ----------------------------------------------------


def _get(shape, name):
    try:
        return shape.getPropertyValue(name)
    except Exception:
        return None


def _enum(v):
    return getattr(v, "value", v)


def shape_type(shape):
    kind = shape.getShapeType()
    geometry = _get(shape, "CustomShapeGeometry")
    if geometry:
        for pv in geometry:
            if pv.Name == "Type":
                return kind, pv.Value
    return kind, None


def solid_fill(shape):
    return _get(shape, "FillColor") if _enum(_get(shape, "FillStyle")) == "SOLID" else None


def line_colour(shape):
    return _get(shape, "LineColor") if _enum(_get(shape, "LineStyle")) not in (None, "NONE") else None


def size_of(shape):
    s = shape.getSize()
    return s.Width, s.Height


# One reader per property, in wire order.
PROPERTY_READERS = (
    shape_type,
    lambda s: _enum(_get(s, "FillStyle")),
    solid_fill,
    size_of,
    line_colour,
    lambda s: _get(s, "LineWidth"),
    lambda s: _get(s, "CharColor"),
    lambda s: _get(s, "FillTransparence"),
)


def similar_shapes(page, selection, flags):
    """Every shape of the page that has, for each flagged property, the value of some selected shape."""
    readers = [r for r, on in zip(PROPERTY_READERS, flags) if on]
    wanted = [tuple(r(s) for r in readers) for s in selection]
    return [s for s in page_shapes(page) if tuple(r(s) for r in readers) in wanted]


def inverted(page, selection):
    chosen = {s.ZOrder for s in selection}
    return [s for s in page_shapes(page) if s.ZOrder not in chosen]


def bring_to_front(model):
    window = model.getCurrentController().getFrame().getContainerWindow()
    window.setVisible(True)
    if hasattr(window, "toFront"):
        window.toFront()
    window.setFocus()
