"""The add-in: the link server, the companion, the toolbar's state and every page request.

Texts arrive on the link's thread; anything that touches the presentation
is posted to the main thread.
"""

import logging
import os
import shutil
import subprocess
import threading
import urllib.request

import unohelper
import uno
from com.sun.star.document import XDocumentEventListener
from com.sun.star.frame import FeatureStateEvent
from com.sun.star.view import XSelectionChangeListener

from . import files, marks, params, routes, slide, wire
from .link import LinkServer
from .mainthread import MainThread

log = logging.getLogger("lumora_impress.addin")

DEFAULT_PORT = 10123
PORT_ENV = "LUMORA_ADDIN_PORT"
COMPANION_ENV = "LUMORA_COMPANION"
COMPANION_WAIT_ENV = "LUMORA_COMPANION_WAIT"
COMPANION_PROGRAM = "lumora"
COMPANION_ARGS = ("--data-folder", "--by-addin")
COMPANION_WAIT_SECONDS = 5.0
DOWNLOAD_LIMIT = 30 * 1024 * 1024
FILE_LIMIT = 50 * 1024 * 1024
DOWNLOAD_TIMEOUT = 15
IMAGE_EXTENSIONS = (".png", ".jpg", ".jpeg", ".gif", ".bmp", ".svg", ".webp", ".tif", ".tiff")


def _port():
    text = os.environ.get(PORT_ENV, "")
    return int(text) if text.isdigit() and 0 < int(text) < 65536 else DEFAULT_PORT


class _Redirects(urllib.request.HTTPRedirectHandler):
    """Follows redirects only to other http/https addresses."""

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        if not params.web_address(newurl):
            raise urllib.error.URLError(f"redirect to a refused address {newurl}")
        return super().redirect_request(req, fp, code, msg, headers, newurl)


_opener = urllib.request.build_opener(_Redirects)


def fetch(address):
    """The bytes at an http/https address, at most DOWNLOAD_LIMIT of them."""
    if not params.web_address(address):
        raise ValueError("only http and https addresses are fetched")
    with _opener.open(address, timeout=DOWNLOAD_TIMEOUT) as res:
        data = res.read(DOWNLOAD_LIMIT + 1)
    if len(data) > DOWNLOAD_LIMIT:
        raise ValueError(f"larger than {DOWNLOAD_LIMIT} bytes")
    return data


def read_image_file(path):
    if not os.path.isabs(path) or not path.lower().endswith(IMAGE_EXTENSIONS):
        raise ValueError("not an image file")
    if not os.path.isfile(path) or os.path.getsize(path) > FILE_LIMIT:
        raise ValueError("not a regular file of a reasonable size")
    with open(path, "rb") as f:
        return f.read(FILE_LIMIT)


def _alive(controller):
    try:
        return controller.getFrame() is not None
    except Exception:
        return False


class _SelectionWatch(unohelper.Base, XSelectionChangeListener):
    def __init__(self, addin):
        self.addin = addin

    def selectionChanged(self, event):
        self.addin.selection_changed(event.Source)

    def disposing(self, event):
        pass


class _DocumentWatch(unohelper.Base, XDocumentEventListener):
    """Follows windows opening and closing: selection listeners, and "2" when the last one goes."""

    def __init__(self, addin):
        self.addin = addin

    def documentEventOccured(self, event):
        if event.EventName in ("OnViewCreated", "OnLoad", "OnNew", "OnFocus"):
            self.addin.watch_windows()
        elif event.EventName in ("OnViewClosed", "OnUnload", "OnCloseApp"):
            self.addin.window_closed()

    def disposing(self, event):
        pass


class Addin:
    _instance = None
    _lock = threading.Lock()

    @classmethod
    def get(cls, ctx):
        with cls._lock:
            if cls._instance is None:
                cls._instance = Addin(ctx)
                cls._instance.start()
            return cls._instance

    def __init__(self, ctx):
        files.setup_logging()
        self.ctx = ctx
        self.smgr = ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        self.main = MainThread(ctx)
        self.server = LinkServer(_port(), self.on_text, self.on_host)
        self.signed_in = False
        self.language = "zh"
        self.tool_flags = ""
        self.quick_tool_flags = ""
        self.inserting = False
        self._insert_lock = threading.Lock()
        self._status = []  # (listener, url, dispatch)
        self._watched = []  # controllers with our selection listener
        self._selection = _SelectionWatch(self)
        self._had_window = False
        self._companion = None

    def start(self):
        try:
            self.server.start()
        except OSError as e:
            log.error("cannot serve the link on port %d: %s", self.server.port, e)
            return
        try:
            broadcaster = self.ctx.getValueByName("/singletons/com.sun.star.frame.theGlobalEventBroadcaster")
            broadcaster.addDocumentEventListener(_DocumentWatch(self))
        except Exception:
            log.exception("cannot follow the windows; selection reports stay off")
        self.main.post(self.watch_windows)
        wait = os.environ.get(COMPANION_WAIT_ENV, "")
        delay = float(wait) if wait.replace(".", "", 1).isdigit() else COMPANION_WAIT_SECONDS
        timer = threading.Timer(delay, self.start_companion_unless_connected)
        timer.daemon = True
        timer.start()

    # --- the companion ------------------------------------------------

    def start_companion_unless_connected(self):
        if self.server.has_host():
            return
        program = os.environ.get(COMPANION_ENV) or shutil.which(COMPANION_PROGRAM)
        if not program:
            log.warning("no companion program found (%s on PATH or %s)", COMPANION_PROGRAM, COMPANION_ENV)
            return
        try:
            # Its single-instance rule makes a second start harmless.
            self._companion = subprocess.Popen(
                [program, *COMPANION_ARGS],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                start_new_session=True,
            )
            log.info("started the companion %s", program)
        except OSError as e:
            log.error("cannot start the companion %s: %s", program, e)

    # --- the link -----------------------------------------------------

    def on_host(self, conn):
        self.server.send_host(wire.HOST_APP_TYPE + wire.APP_TYPE)
        self.server.send_host(wire.HOST_GET_LOGIN_STATUS)

    def on_text(self, conn, text):
        marks.mark("received", conn=conn.kind, code=text[:2])
        log.info("<- %r %s", conn, text)
        if not text.startswith(wire.TO_ADDIN):
            log.info("not addressed to the add-in: ignored")
            return
        if conn.kind == "host":
            return self.on_host_text(text[1:])
        self.on_page_text(conn, text[1:2], text[2:])

    def on_host_text(self, body):
        if body in (wire.HOST_LOGIN_STATUS + wire.LOGIN_TRUE, wire.HOST_LOGIN_STATUS + wire.LOGIN_FALSE):
            self.set_signed_in(body[1] == wire.LOGIN_TRUE)

    def on_page_text(self, conn, code, payload):
        if code == wire.INSERT_IMAGE:
            self.insert_image(payload)
        elif code == wire.INSERT_IMAGE_FILE:
            self.insert_image_file(payload)
        elif code == wire.INSERT_THEME:
            colours = params.parse_theme(payload)
            if colours:
                self.main.post(self.apply_theme, colours)
            else:
                log.warning("no readable colour in %r", payload)
        elif code == wire.GET_SHAPE:
            self.main.post(self.answer_shape, conn)
        elif code == wire.GET_SLIDE:
            self.main.post(self.answer_slide, conn)
        elif code == wire.RANDOMIZE:
            r = params.parse_randomize(payload)
            if r:
                self.main.post(self.randomize, r)
            else:
                log.warning("unreadable randomise request %r", payload)
        elif code == wire.SELECTION:
            self.selection_request(payload)
        elif code == wire.UPDATE_LOGIN_STATUS and payload in (wire.LOGIN_TRUE, wire.LOGIN_FALSE):
            self.set_signed_in(payload == wire.LOGIN_TRUE)
        elif code == wire.ACTIVATE_WINDOW:
            self.main.post(self.activate)
        elif code == wire.SET_VISIBLE_EDIT_TOOLS and set(payload) <= {"0", "1"}:
            self.tool_flags = payload
            self.main.post(self.update_toolbar)
        elif code == wire.SET_QUICKTOOLS and set(payload) <= {"0", "1"}:
            # Impress has no quick tools; the choice is only kept.
            self.quick_tool_flags = payload
        elif code == wire.SET_LANGUAGE and payload in (wire.LANGUAGE_CHINESE, wire.LANGUAGE_ENGLISH):
            self.language = "zh" if payload == wire.LANGUAGE_CHINESE else "en"
            self.main.post(self.update_toolbar)
        else:
            log.info("unknown page request %r: ignored", code + payload)

    # --- page requests (main thread unless said otherwise) --------------

    def presentation(self):
        return slide.active_presentation(self.desktop)

    def insert_image(self, payload):
        """Link thread: answers "w" or "s" at once, else downloads in its own thread."""
        req = params.split_insert_image(payload)
        if not params.web_address(req.address):
            log.warning("refused to fetch %r: not an http or https address", req.address)
            return
        with self._insert_lock:
            if self.inserting:
                self.server.send_host(wire.HOST_WAIT_PREVIOUS)
                return
            self.inserting = True
        self.main.post(self._insert_when_slide, req)

    def _insert_when_slide(self, req):
        marks.mark("insert-main")
        model = self.presentation()
        if slide.current_page(model) is None:
            self.inserting = False
            self.server.send_host(wire.HOST_SELECT_SLIDE)
            return
        threading.Thread(target=self._download, args=(req,), daemon=True).start()

    def _download(self, req):
        marks.mark("fetch-start")
        try:
            data = fetch(req.address)
        except Exception as e:
            log.warning("cannot download %r: %s", req.address, e)
            self.inserting = False
            return
        marks.mark("fetch-done", bytes=len(data))
        self.main.post(self._insert_downloaded, req, data)

    def _insert_downloaded(self, req, data):
        marks.mark("insert-start")
        try:
            model = self.presentation()
            page = slide.current_page(model)
            if page is None:
                self.server.send_host(wire.HOST_SELECT_SLIDE)
                return
            slide.insert_picture(self.ctx, model, page, data, req.width, req.height)
            marks.mark("insert-done", shapes=page.getCount())
        finally:
            self.inserting = False
        self.server.send_host(wire.HOST_CONFIRM_DOWNLOAD)
        self.server.send_host(wire.HOST_DOWNLOAD_COUNT + wire.DOWNLOAD_COMPLETED)

    def insert_image_file(self, path):
        def read():
            try:
                data = read_image_file(path)
            except (OSError, ValueError) as e:
                log.warning("cannot insert the file %r: %s", path, e)
                return
            self.main.post(self._insert_file, data)

        threading.Thread(target=read, daemon=True).start()

    def _insert_file(self, data):
        model = self.presentation()
        page = slide.current_page(model)
        if page is None:
            log.warning("no current slide to insert the file into")
            return
        slide.insert_picture(self.ctx, model, page, data)

    def apply_theme(self, colours):
        marks.mark("theme-start")
        model = self.presentation()
        page = slide.current_page(model)
        if page is None:
            log.warning("no presentation to take the theme colours")
            return
        try:
            slide.set_master_theme(page, colours)
        except Exception:
            log.exception("setting the master page's theme failed")
        marks.mark("theme-master")
        try:
            slide.write_palette(self.ctx, colours)
        except OSError as e:
            log.warning("cannot write the colour palette: %s", e)
        marks.mark("theme-palette")
        shapes = slide.selected_shapes(model)
        slide.fill_shapes(shapes, colours)
        marks.mark("theme-done", shapes=len(shapes))

    def answer_shape(self, conn):
        model = self.presentation()
        if model is None or not slide.selected_shapes(model):
            log.warning("no selected shape to export")
            return
        path = files.fresh_file(".png", "shape-")
        slide.export_selection(self.ctx, model, path)
        self.server.reply(conn, wire.PAGE_ANSWER + path)

    def answer_slide(self, conn):
        model = self.presentation()
        page = slide.current_page(model)
        if page is None:
            log.warning("no current slide to export")
            return
        png = files.fresh_file(".png", "slide-")
        pptx = files.fresh_file(".pptx", "slide-")
        scratch = files.fresh_file(".odp", "copy-")
        slide.export_slide(self.ctx, self.desktop, model, page, pptx, png, scratch)
        self.server.reply(conn, wire.PAGE_ANSWER + pptx + wire.SLIDE_ANSWER_SEPARATOR + png)

    def randomize(self, r):
        model = self.presentation()
        page = slide.current_page(model)
        shapes = slide.selected_shapes(model) if page is not None else []
        if not shapes:
            log.warning("nothing selected to randomise")
            return
        slide.randomize(shapes, page, r)

    def selection_request(self, payload):
        if payload == wire.INVERT_SELECTION:
            self.main.post(self.invert_selection)
            return
        flags = params.parse_selection_flags(payload[1:]) if payload[:1] == wire.SMART_SELECTION else None
        if flags is None:
            log.warning("unreadable selection request %r", payload)
            return
        self.main.post(self.smart_select, flags)

    def smart_select(self, flags):
        model = self.presentation()
        page = slide.current_page(model)
        chosen = slide.selected_shapes(model) if page is not None else []
        if not chosen:
            log.warning("smart selection without a selection")
            return
        slide.select(self.ctx, model, slide.similar_shapes(page, chosen, flags))
        self.server.send_pages(wire.SELECTION_STATE + wire.SELECTION_SMART_DONE)

    def invert_selection(self):
        model = self.presentation()
        page = slide.current_page(model)
        if page is None:
            return
        slide.select(self.ctx, model, slide.inverted(page, slide.selected_shapes(model)))

    def activate(self):
        model = self.presentation()
        if model is not None:
            slide.bring_to_front(model)

    # --- windows and selection -------------------------------------------

    def watch_windows(self):
        """Main thread: a selection listener on every presentation window not watched yet."""
        self._watched = [c for c in self._watched if _alive(c)]
        for model in slide.presentations(self.desktop):
            self._had_window = True
            controller = model.getCurrentController()
            if controller is None or any(c == controller for c in self._watched):
                continue
            controller.addSelectionChangeListener(self._selection)
            self._watched.append(controller)

    def selection_changed(self, controller):
        model = controller.getModel()
        count = len(slide.selected_shapes(model)) if model is not None else 0
        self.server.send_pages(wire.SELECTION_STATE + (wire.SELECTION_SOME if count else wire.SELECTION_NONE))

    def window_closed(self):
        def check():
            if self._had_window and not slide.presentations(self.desktop):
                self._had_window = False
                log.info("the last presentation window closed")
                # Sent before LibreOffice may end, so wait for it briefly.
                try:
                    self.server.send_host(wire.HOST_QUIT).result(2)
                except Exception as e:
                    log.warning("cannot tell the host to quit: %s", e)

        self.main.post(check)

    # --- the toolbar and menu -----------------------------------------------

    def command(self, route):
        """A toolbar or menu entry: the route to the window's pages, the show command to the host."""
        msgs = routes.messages_for(route, self.signed_in)
        if msgs is None:
            log.warning("unknown command %r", route)
            return
        page_text, show = msgs
        self.server.send_pages(page_text)
        self.server.send_host(show)

    def set_signed_in(self, value):
        self.signed_in = value
        self.main.post(self.update_toolbar)

    def add_status(self, listener, url, dispatch):
        self._status.append((listener, url, dispatch))
        self._notify(listener, url, dispatch)

    def remove_status(self, listener, url):
        self._status = [e for e in self._status if not (e[0] == listener and e[1].Complete == url.Complete)]

    def update_toolbar(self):
        for listener, url, dispatch in list(self._status):
            try:
                self._notify(listener, url, dispatch)
            except Exception:
                log.info("a toolbar listener has gone")
                self._status = [e for e in self._status if e[0] is not listener]

    def _notify(self, listener, url, dispatch):
        tool = routes.TOOLS_BY_ROUTE.get(url.Path)
        if tool is None:
            return
        text = routes.label(tool, self.language, self.signed_in)
        visibility = uno.createUnoStruct("com.sun.star.frame.status.Visibility")
        visibility.bVisible = routes.visible(tool, self.tool_flags)
        for state in (text, visibility):
            event = FeatureStateEvent()
            event.Source = dispatch
            event.FeatureURL = url
            event.IsEnabled = True
            event.Requery = False
            event.State = state
            listener.statusChanged(event)
