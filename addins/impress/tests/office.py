"""A LibreOffice Impress for tests: a throwaway profile with the built
extension added by unopkg, soffice on the current X display (or a private
Xvfb), a new presentation, and a UNO connection over a socket.

Used by the pytest suite directly and by the end-to-end tests through
driver.py.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
DEFAULT_OXT = os.path.join(ROOT, os.environ.get("BUILD", "build"), "addins", "lumora-impress.oxt")
SOFFICE = os.environ.get("LUMORA_SOFFICE", "soffice")
UNOPKG = os.environ.get("LUMORA_UNOPKG", "unopkg")

# A fresh profile would show the tip of the day and ask about recovery.
PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Impress/Misc"><prop oor:name="StartWithTemplate" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="AutoSave" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def prop(name, value):
    return PropertyValue(Name=name, Value=value)


def make_profile(oxt, folder=None):
    """A new user profile holding the extension, added by unopkg; returns (folder, file URL).

    With oxt None the profile has no extension (to measure LibreOffice without it).

    unopkg refuses a user installation as root, so there it runs as nobody on
    a profile nobody owns (root still reads and writes it); the folders above
    the profile must then let nobody pass.
    """
    folder = folder or tempfile.mkdtemp(prefix="lumora-impress-profile-")
    os.makedirs(os.path.join(folder, "user"), exist_ok=True)
    with open(os.path.join(folder, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
        f.write(PROFILE_SETTINGS)
    url = uno.systemPathToFileUrl(folder)
    if oxt is None:
        return folder, url
    command = [UNOPKG, "add", "--suppress-license", f"-env:UserInstallation={url}", oxt]
    env = dict(os.environ)
    if os.geteuid() == 0:
        copy = os.path.join(folder, os.path.basename(oxt))
        shutil.copyfile(oxt, copy)
        for base, dirs, names in os.walk(folder):
            for n in [base] + [os.path.join(base, x) for x in dirs + names]:
                os.chown(n, 65534, 65534)
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command[:-1] + [copy]
        env["HOME"] = folder
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"unopkg add failed: {done.stderr.strip()}")
    return folder, url


class Office:
    """One soffice with the extension (or, with oxt None, without it), started once per test file."""

    def __init__(self, addin_port, env=None, oxt=DEFAULT_OXT):
        if oxt is not None and not os.path.exists(oxt):
            raise FileNotFoundError(f"{oxt} is missing: run make impress-addin")
        self.addin_port = addin_port
        self.tmp = tempfile.mkdtemp(prefix="lumora-impress-test-")
        os.chmod(self.tmp, 0o711)  # the profile inside is unopkg's when running as root
        self.export_dir = os.path.join(self.tmp, "exports")
        self.log_file = os.path.join(self.tmp, "addin.log")
        self.profile, self.profile_url = make_profile(oxt, os.path.join(self.tmp, "profile"))
        self.uno_port = free_port()
        self.xvfb = None
        self.env = dict(os.environ)
        self.env.update(
            {
                "LUMORA_ADDIN_PORT": str(addin_port),
                "LUMORA_ADDIN_EXPORT_DIR": self.export_dir,
                "LUMORA_ADDIN_LOG": self.log_file,
                "SAL_USE_VCLPLUGIN": "gen",
            }
        )
        self.env.update(env or {})
        if not self.env.get("DISPLAY"):
            self._start_xvfb()
        self.proc = subprocess.Popen(
            [
                SOFFICE,
                f"-env:UserInstallation={self.profile_url}",
                f"--accept=socket,host=127.0.0.1,port={self.uno_port};urp;StarOffice.ComponentContext",
                "--norestore",
                "--nologo",
                "--nodefault",
                "--nolockcheck",
            ],
            env=self.env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        self.ctx = self._connect()
        self.smgr = self.ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        self.doc = self.new_presentation()

    def _start_xvfb(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write,),
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        with os.fdopen(read) as f:
            self.env["DISPLAY"] = ":" + f.readline().strip()

    def _connect(self, timeout=90):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = f"uno:socket,host=127.0.0.1,port={self.uno_port};urp;StarOffice.ComponentContext"
        deadline = time.monotonic() + timeout
        while True:
            try:
                return resolver.resolve(url)
            except NoConnectException:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("soffice did not accept a UNO connection")
                time.sleep(0.3)

    def new_presentation(self):
        doc = self.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0, ())
        self.wait_until(lambda: doc.getCurrentController() is not None)
        return doc

    def close(self):
        # terminate() over the bridge can block when the office is busy; the
        # process is killed below if it does not end by itself.
        threading.Thread(target=self._terminate, daemon=True).start()
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _terminate(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass

    # --- driving the presentation -------------------------------------

    @staticmethod
    def wait_until(check, timeout=20, step=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("condition not met in time")
            time.sleep(step)

    @property
    def controller(self):
        return self.doc.getCurrentController()

    @property
    def page(self):
        return self.controller.getCurrentPage()

    def press(self, command):
        """Runs a toolbar or menu command (vnd.lumora:<route>) in the presentation's window."""
        helper = self.smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", self.ctx)
        helper.executeDispatch(self.controller.getFrame(), command, "", 0, ())

    def clear_slide(self):
        page = self.page
        for i in reversed(range(page.getCount())):
            page.remove(page.getByIndex(i))

    def add_rect(self, x, y, w, h, fill=0xCCCCCC, custom=False):
        kind = "com.sun.star.drawing.CustomShape" if custom else "com.sun.star.drawing.RectangleShape"
        shape = self.doc.createInstance(kind)
        self.page.add(shape)
        shape.setPosition(Point(x, y))
        shape.setSize(Size(w, h))
        shape.FillColor = fill
        return shape

    def select(self, shapes):
        coll = self.smgr.createInstanceWithContext("com.sun.star.drawing.ShapeCollection", self.ctx)
        for s in shapes:
            coll.add(s)
        self.controller.select(coll)

    def selected(self):
        sel = self.controller.getSelection()
        if sel is None or not hasattr(sel, "getCount"):
            return [] if sel is None else [sel]
        return [sel.getByIndex(i) for i in range(sel.getCount())]

    def shapes(self):
        page = self.page
        return [page.getByIndex(i) for i in range(page.getCount())]

    def graphics(self):
        return [s for s in self.shapes() if s.getShapeType() == "com.sun.star.drawing.GraphicObjectShape"]

    def load(self, path):
        url = uno.systemPathToFileUrl(path)
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))

    TOOLBAR = "private:resource/toolbar/addon_org.lumora.impress.toolbar"

    def toolbar_items(self):
        """(label, shown) of each entry of the LUMORA toolbar, as accessibility reports them."""
        element = self.controller.getFrame().LayoutManager.getElement(self.TOOLBAR)
        if element is None:
            return []
        ac = element.RealInterface.getAccessibleContext()
        visible = uno.getConstantByName("com.sun.star.accessibility.AccessibleStateType.VISIBLE")
        out = []
        for i in range(ac.getAccessibleChildCount()):
            c = ac.getAccessibleChild(i).getAccessibleContext()
            out.append((c.getAccessibleName(), c.getAccessibleStateSet().contains(visible)))
        return out

    def log_text(self):
        try:
            with open(self.log_file, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""
