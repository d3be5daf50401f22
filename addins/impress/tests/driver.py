#!/usr/bin/env python3
"""Drives a test LibreOffice for the end-to-end tests: JSON lines in, JSON lines out.

Start: prints {"ready": true, "port": <link port>, "exports": <folder>} once
Impress runs with the extension on a new presentation. Then each input line
{"id": n, "op": name, "args": [...]} is answered {"id": n, "ok": true,
"result": ...} or {"id": n, "ok": false, "error": text}. Ends on "quit" or
end of input.

With --without-extension the profile has no extension (the benchmarks'
LibreOffice to compare with); the link then stays closed.
"""

import json
import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pythonpath"))

from office import DEFAULT_OXT, Office, free_port  # noqa: E402

from lumora_impress import slide as slide_ops  # noqa: E402


def describe(office, s, selected):
    pos, size = s.getPosition(), s.getSize()
    out = {
        "type": s.getShapeType().rsplit(".", 1)[-1],
        "x": pos.X,
        "y": pos.Y,
        "width": size.Width,
        "height": size.Height,
        "selected": s.ZOrder in selected,
        "z": s.ZOrder,
    }
    for name, key in (("FillColor", "fill"), ("FillTransparence", "transparency"), ("RotateAngle", "rotate")):
        try:
            out[key] = s.getPropertyValue(name)
        except Exception:
            pass
    if "rotate" in out:
        out["angle"] = slide_ops.from_rotate_angle(out["rotate"])
    return out


class Driver:
    def __init__(self, extension=True):
        port = int(os.environ.get("LUMORA_ADDIN_PORT") or free_port())
        self.office = Office(port, oxt=DEFAULT_OXT if extension else None)
        if extension:
            self.office.wait_until(lambda: "serving the link" in self.office.log_text(), timeout=60)
        self.shapes = []

    def op_press(self, command):
        self.office.press(command)

    def op_clear(self):
        self.office.clear_slide()
        self.shapes = []

    def op_add_rect(self, x, y, w, h, fill):
        self.shapes.append(self.office.add_rect(x, y, w, h, fill))
        return len(self.shapes) - 1

    def op_select(self, indices):
        self.office.select([self.shapes[i] for i in indices])

    def op_slide(self):
        o = self.office
        selected = {s.ZOrder for s in o.selected()}
        page = o.page
        return {
            "width": page.Width,
            "height": page.Height,
            "shapes": [describe(o, s, selected) for s in o.shapes()],
        }

    def op_slides_in(self, path):
        doc = self.office.load(path)
        try:
            return doc.getDrawPages().getCount()
        finally:
            doc.close(True)

    def op_toolbar(self):
        return [{"label": name, "shown": shown} for name, shown in self.office.toolbar_items()]

    def op_log(self):
        return self.office.log_text()

    def op_display(self):
        return self.office.env.get("DISPLAY")

    def op_pid(self):
        """The process LibreOffice was started as (soffice.bin runs beneath it)."""
        return self.office.proc.pid


def main():
    driver = Driver(extension="--without-extension" not in sys.argv[1:])
    o = driver.office
    print(json.dumps({"ready": True, "port": o.addin_port, "exports": o.export_dir}), flush=True)
    try:
        for line in sys.stdin:
            req = json.loads(line)
            if req["op"] == "quit":
                print(json.dumps({"id": req["id"], "ok": True, "result": None}), flush=True)
                break
            try:
                result = getattr(driver, "op_" + req["op"])(*req.get("args", []))
                print(json.dumps({"id": req["id"], "ok": True, "result": result}), flush=True)
            except Exception as e:
                traceback.print_exc()
                print(json.dumps({"id": req["id"], "ok": False, "error": f"{type(e).__name__}: {e}"}), flush=True)
    finally:
        o.close()


if __name__ == "__main__":
    main()
