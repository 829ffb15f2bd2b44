#!/usr/bin/python3
"""Writes DXF files with ezdxf (a third-party writer) and, beside each, the entities an import must
give: one line per entity in the reader's terms, numbers as Python's repr.

    dxf_fixtures.py OUTDIR           R12.dxf / R12.txt and R2010.dxf / R2010.txt
    dxf_fixtures.py --bench FILE     one large file for the import benchmark
    dxf_fixtures.py --view FILE      50,000 lines, arcs and circles for the drawing page's repaint
"""
import math
import os
import sys

import ezdxf
from ezdxf.math import OCS, Vec3, bulge_to_arc

LAYERS = ["0", "Walls", "Holes", "Walls", "Text20", "20"]


class Expect:
    def __init__(self):
        self.lines = []
        self.counter = 0
        self.last = ""

    def layer(self, name):
        if name != self.last:
            self.last = name
            self.counter = 0 if self.counter >= 9 else self.counter + 1
        return self.counter

    def add(self, kind, layer, *values):
        self.lines.append(" ".join([kind, str(layer)] + [repr(float(v)) for v in values]))


def segments(expect, layer, points, closed, extrusion):
    """Lines and counter-clockwise arcs of a bulged polyline, in world coordinates."""
    ocs = OCS(extrusion)
    n = len(points)
    pairs = [(i, i + 1) for i in range(n - 1)]
    if closed:
        pairs.append((n - 1, 0))
    for i, j in pairs:
        (x1, y1, b), (x2, y2, _) = points[i], points[j]
        s = Vec3(ocs.to_wcs((x1, y1, 0)))
        e = Vec3(ocs.to_wcs((x2, y2, 0)))
        if b == 0:
            expect.add("L", layer, s.x, s.y, e.x, e.y)
            continue
        centre, _, _, r = bulge_to_arc((x1, y1), (x2, y2), b)
        c = Vec3(ocs.to_wcs((centre.x, centre.y, 0)))
        # Counter-clockwise in the object's own plane; a mirroring extrusion turns the sense.
        ccw = (b > 0) == (Vec3(extrusion).z > 0)
        a, z = (s, e) if ccw else (e, s)
        expect.add("A", layer, a.x, a.y, z.x, z.y, c.x, c.y, r)


def build(version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    for name in set(LAYERS):
        if name != "0":
            doc.layers.add(name)
    expect = Expect()
    modern = version != "R12"
    k = 0

    def next_layer():
        nonlocal k
        name = LAYERS[k % len(LAYERS)]
        k += 1
        return name, expect.layer(name)

    # Points first, so the handle counter reaches 0x40 within a polyline's vertices below.
    for i in range(6):
        name, layer = next_layer()
        msp.add_point((i * 1.5, -2.25), dxfattribs={"layer": name})
        expect.add("P", layer, i * 1.5, -2.25)

    name, layer = next_layer()
    pts = [(0, 0, 0.5), (10, 0, 0), (10, 10, -0.25), (3.5, 12.75, 0)]
    for m in range(12):
        p = [(x + m * 20, y, b) for x, y, b in pts]
        msp.add_polyline2d([(x, y) for x, y, _ in p], dxfattribs={"layer": name})
        poly = msp[-1]
        for v, (_, _, b) in zip(poly.vertices, p):
            v.dxf.bulge = b
        segments(expect, layer, p, False, (0, 0, 1))
    name, layer = next_layer()
    sq = [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 4, 1)]
    msp.add_polyline2d([(x, y) for x, y, _ in sq], close=True, dxfattribs={"layer": name})
    for v, (_, _, b) in zip(msp[-1].vertices, sq):
        v.dxf.bulge = b
    segments(expect, layer, sq, True, (0, 0, 1))

    for i in range(5):
        name, layer = next_layer()
        msp.add_line((i, 2 * i), (10 - i, 5.5 + i), dxfattribs={"layer": name})
        expect.add("L", layer, i, 2 * i, 10 - i, 5.5 + i)
    for i, (cx, cy, r, a, b) in enumerate([(10, 0, 5, 0, 90), (-3.5, 7.25, 2.5, 300, 45), (1, 1, 0.75, 120, 240)]):
        name, layer = next_layer()
        msp.add_arc((cx, cy), r, a, b, dxfattribs={"layer": name})
        s = (cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
        e = (cx + r * math.cos(math.radians(b)), cy + r * math.sin(math.radians(b)))
        expect.add("A", layer, s[0], s[1], e[0], e[1], cx, cy, r)
    name, layer = next_layer()
    msp.add_arc((10, 0), 5, 0, 90, dxfattribs={"layer": name, "extrusion": (0, 0, -1)})
    expect.add("A", layer, -10, 5, -15, 0, -10, 0, 5)
    for cx, cy, r in [(0, 0, 3), (25.5, -4, 1.25)]:
        name, layer = next_layer()
        msp.add_circle((cx, cy), r, dxfattribs={"layer": name})
        expect.add("C", layer, cx, cy, r)

    if modern:
        for major, ratio, sp, ep in [((10, 0), 0.5, 0, 2 * math.pi),
                                     ((8.660254037844387, 5), 0.5, 0.5, 2.5)]:
            name, layer = next_layer()
            msp.add_ellipse((3, 4), major, ratio, sp, ep, dxfattribs={"layer": name})
            r = math.hypot(*major)
            ra = math.degrees(math.atan2(major[1], major[0])) % 360.0
            expect.add("E", layer, 3, 4, r, r * ratio, ra, sp, ep)
        for closed, pts, extrusion in [
            (False, [(0, 0, 0.5), (6, 0, 0), (6, 3, -1), (0, 3, 0)], (0, 0, 1)),
            (True, [(0, 0, 0), (4, 0, 0), (4, 4, 0), (0, 4, 1)], (0, 0, 1)),
            (True, [(1, 1, 0.25), (5, 1, 0), (5, 6, 0), (1, 6, -0.5)], (0, 0, -1)),
        ]:
            name, layer = next_layer()
            msp.add_lwpolyline(pts, format="xyb", close=closed,
                               dxfattribs={"layer": name, "extrusion": extrusion})
            segments(expect, layer, pts, closed, extrusion)
        name, layer = next_layer()
        fit = [(0, 0), (2, 3), (5, 3.5), (8, 1), (10, 4)]
        msp.add_spline(fit, dxfattribs={"layer": name})
        expect.lines.append(" ".join(["F", str(layer), str(len(fit))] +
                                     [repr(float(c)) for p in fit for c in p]))
        name, layer = next_layer()
        ctrl = [(0, 0), (1, 4), (3, 5), (6, 2), (8, 6), (11, 0)]
        spline = msp.add_open_spline(ctrl, degree=3, dxfattribs={"layer": name})
        knots = list(spline.knots)
        expect.lines.append(" ".join(["K", str(layer), str(len(knots)), str(len(ctrl))] +
                                     [repr(float(x)) for x in knots] +
                                     [repr(float(c)) for p in ctrl for c in p]))

    handles = {v.dxf.handle for e in msp.query("POLYLINE") for v in e.vertices}
    if not {"40", "42"} & handles:
        sys.exit("no VERTEX handle reads 40 or 42 in " + version)
    return doc, expect


def bench(path):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    for i in range(100_000):
        x, y = (i % 1000) * 2.5, (i // 1000) * 2.5
        msp.add_line((x, y), (x + 1.75, y + 0.5))
    for i in range(100_000):
        x, y = (i % 1000) * 2.5, (i // 1000) * 2.5 + 300
        msp.add_arc((x, y), 1.25, (i * 7) % 360, (i * 7 + 135) % 360)
    for i in range(10_000):
        msp.add_circle(((i % 100) * 3.0, (i // 100) * 3.0 - 300), 1.0)
    for i in range(10_000):
        x, y = (i % 100) * 12.0, (i // 100) * 12.0 + 600
        msp.add_lwpolyline([(x, y, 0.25), (x + 5, y, 0), (x + 5, y + 5, -0.5), (x, y + 5, 0)],
                           format="xyb", close=True)
    doc.saveas(path)


def view(path):
    """50,000 lines, arcs and circles in equal shares scattered over 2000 x 1200, the same every time."""
    import random
    rnd = random.Random(57)
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    for i in range(50_000):
        x, y, r = rnd.uniform(-1000, 1000), rnd.uniform(-600, 600), rnd.uniform(1, 40)
        if i % 3 == 0:
            msp.add_line((x, y), (x + r, y - r / 2))
        elif i % 3 == 1:
            msp.add_arc((x, y), r, rnd.uniform(0, 360), rnd.uniform(0, 360))
        else:
            msp.add_circle((x, y), r)
    doc.saveas(path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        bench(sys.argv[2])
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--view":
        view(sys.argv[2])
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for version in ("R12", "R2010"):
        doc, expect = build(version)
        doc.saveas(os.path.join(out, version + ".dxf"))
        with open(os.path.join(out, version + ".txt"), "w") as f:
            f.write("\n".join(expect.lines) + "\n")


if __name__ == "__main__":
    main()
