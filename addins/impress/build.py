#!/usr/bin/env python3
"""Packs the extension: python build.py OUTPUT.oxt VERSION [UNPACKED_DIR].

The unpacked copy is what the Debian package installs as a bundled extension.

Addons.xcu (the toolbar and the menu) is written from routes.TOOLS, so the
entries and the commands the protocol handler knows come from one list.
"""

import os
import shutil
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "pythonpath"))
from lumora_impress.routes import PROTOCOL, TOOLS  # noqa: E402

CONTEXT = "com.sun.star.presentation.PresentationDocument"
MENU_TITLE = "LUMORA"
FILES = ["META-INF/manifest.xml", "lumora_component.py", "registry/Jobs.xcu", "registry/ProtocolHandler.xcu", "registry/ImpressWindowState.xcu"]


def value(v):
    return f"<value>{escape(v)}</value>"


def entry(name, tool):
    return (
        f'<node oor:name={quoteattr(name)} oor:op="replace">'
        f'<prop oor:name="URL" oor:type="xs:string">{value(PROTOCOL + tool.route)}</prop>'
        '<prop oor:name="Title" oor:type="xs:string">'
        f'<value xml:lang="en-US">{escape(tool.en)}</value><value xml:lang="zh-CN">{escape(tool.zh)}</value></prop>'
        f'<prop oor:name="Target" oor:type="xs:string">{value("_self")}</prop>'
        f'<prop oor:name="Context" oor:type="xs:string">{value(CONTEXT)}</prop>'
        "</node>\n"
    )


def addons_xcu():
    menu = "".join(entry(f"m{i:02d}", t) for i, t in enumerate(TOOLS))
    bar = "".join(entry(f"t{i:02d}", t) for i, t in enumerate(TOOLS))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" '
        'xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="Addons" oor:package="org.openoffice.Office">\n'
        '<node oor:name="AddonUI">\n'
        '<node oor:name="OfficeMenuBar">\n'
        '<node oor:name="org.lumora.impress.menu" oor:op="replace">\n'
        f'<prop oor:name="Title" oor:type="xs:string">{value(MENU_TITLE)}</prop>\n'
        f'<prop oor:name="Context" oor:type="xs:string">{value(CONTEXT)}</prop>\n'
        f'<node oor:name="Submenu">\n{menu}</node>\n'
        "</node>\n</node>\n"
        '<node oor:name="OfficeToolBar">\n'
        f'<node oor:name="org.lumora.impress.toolbar" oor:op="replace">\n{bar}</node>\n'
        "</node>\n</node>\n</oor:component-data>\n"
    )


def main(out, version):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for f in FILES:
            z.write(os.path.join(here, f), f)
        with open(os.path.join(here, "description.xml"), encoding="utf-8") as f:
            z.writestr("description.xml", f.read().replace("@VERSION@", version))
        z.writestr("registry/Addons.xcu", addons_xcu())
        pkg = os.path.join(here, "pythonpath", "lumora_impress")
        for name in sorted(os.listdir(pkg)):
            if name.endswith(".py"):
                z.write(os.path.join(pkg, name), f"pythonpath/lumora_impress/{name}")
    os.replace(tmp, out)


def unpack(oxt, folder):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    with zipfile.ZipFile(oxt) as z:
        z.extractall(folder)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: build.py OUTPUT.oxt VERSION [UNPACKED_DIR]")
    main(sys.argv[1], sys.argv[2])
    if len(sys.argv) == 4:
        unpack(sys.argv[1], sys.argv[3])
