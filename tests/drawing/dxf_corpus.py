#!/usr/bin/python3
"""Writes a corpus of DXF files with ezdxf (a third-party writer and reader) and, beside each, what
ezdxf itself reads from the saved file, in the import's terms: one line per entity (INSERTs exploded
by ezdxf), and "X <kind>" for each entity an import must name as not imported.

    dxf_corpus.py OUTDIR            the corpus, listed in OUTDIR/corpus.txt ("file unit" per line)
    dxf_corpus.py --check FILE      exit 0 when ezdxf reads FILE without errors or auditor fixes
    dxf_corpus.py --bench FILE      a file of 1,000 inserts of nested blocks for the benchmark
"""
import math
import os
import re
import sys
from collections import Counter

import ezdxf
from ezdxf.math import OCS, Vec3

VERSIONS = ["R12", "R2000", "R2010", "R2018"]
SAMPLES = 9


class Expect:
    def __init__(self, scale=1.0):
        self.lines = []
        self.left = Counter()
        self.counter = 0
        self.last = ""
        self.scale = scale

    def layer(self, name):
        if name != self.last:
            self.last = name
            self.counter = 0 if self.counter >= 9 else self.counter + 1
        return self.counter

    def add(self, kind, layer, values, scaled=None):
        n = self.layer(layer)
        s = self.scale
        vals = [v * s if (scaled is None or scaled[i]) else v for i, v in enumerate(values)]
        self.lines.append(" ".join([kind, str(n)] + [repr(float(v)) for v in vals]))

    def arc(self, layer, e):
        ocs = OCS(e.dxf.extrusion)
        c = Vec3(ocs.to_wcs(e.dxf.center))
        s, t = e.start_point, e.end_point
        if Vec3(e.dxf.extrusion).z < 0:
            s, t = t, s
        self.add("A", layer, [s.x, s.y, t.x, t.y, c.x, c.y, e.dxf.radius])

    def walk(self, e, stack):
        kind = e.dxftype()
        layer = e.dxf.get("layer", "0")
        if kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            self.add("L", layer, [s.x, s.y, t.x, t.y])
        elif kind == "POINT":
            self.add("P", layer, [e.dxf.location.x, e.dxf.location.y])
        elif kind in ("CIRCLE", "ARC"):
            ex = Vec3(e.dxf.extrusion)
            if abs(ex.x) > 1e-9 or abs(ex.y) > 1e-9:
                self.left[kind + " (3D)"] += 1
            elif kind == "CIRCLE":
                c = Vec3(OCS(ex).to_wcs(e.dxf.center))
                self.add("C", layer, [c.x, c.y, e.dxf.radius])
            else:
                self.arc(layer, e)
        elif kind == "ELLIPSE":
            c = e.dxf.center
            r = Vec3(e.dxf.major_axis).magnitude
            sp, ep = e.dxf.start_param, e.dxf.end_param
            if ep <= sp:
                ep += 2 * math.pi
            pts = list(e.construction_tool().vertices([sp, (sp + ep) / 2, ep]))
            if Vec3(e.dxf.extrusion).z < 0:  # ours run counter-clockwise seen from above
                pts.reverse()
            vals = [c.x, c.y, r, r * e.dxf.ratio] + [v for p in pts for v in (p.x, p.y)]
            self.add("E", layer, vals)
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            if kind == "POLYLINE" and (e.is_polygon_mesh or e.is_poly_face_mesh):
                self.left["POLYLINE (3D)"] += 1
                return
            if kind == "POLYLINE" and e.is_3d_polyline:
                pts = [v.dxf.location for v in e.vertices]
                if len({p.z for p in pts}) > 1:
                    self.left["POLYLINE (3D)"] += 1
                    return
                # In vertex order (the other program yields the closing segment first).
                pairs = list(zip(pts, pts[1:])) + ([(pts[-1], pts[0])] if e.is_closed else [])
                for s, t in pairs:
                    self.add("L", layer, [s.x, s.y, t.x, t.y])
                return
            for v in e.virtual_entities():
                v.dxf.layer = layer
                self.walk(v, stack)
        elif kind == "SPLINE":
            weights = list(e.weights)
            if weights and any(w != weights[0] for w in weights):
                self.left["SPLINE (rational)"] += 1
            elif len(e.control_points) == 0:
                fit = list(e.fit_points)
                self.lines.append(" ".join(["F", str(self.layer(layer)), str(len(fit))] +
                                           [repr(float(c) * self.scale) for p in fit for c in (p[0], p[1])]))
            elif e.dxf.degree > 3:
                self.left["SPLINE (degree above 3)"] += 1
            else:
                b = e.construction_tool()
                knots = list(b.knots())
                t0, t1 = knots[b.degree], knots[b.count]
                pts = [b.point(t0 + (t1 - t0) * i / (SAMPLES - 1)) for i in range(SAMPLES)]
                self.add("K", layer, [v for p in pts for v in (p.x, p.y)])
        elif kind == "INSERT":
            name = e.dxf.name
            if name in stack:
                self.left["INSERT (block inserts itself)"] += 1
                return
            if e.attribs:
                self.left["ATTRIB"] += len(e.attribs)
            for ins in (e.multi_insert() if e.mcount > 1 else [e]):
                for v in ins.virtual_entities():
                    self.walk(v, stack + [name])
        elif kind in ("ATTDEF", "VIEWPORT"):
            pass
        else:
            self.left[kind] += 1

    def write(self, path):
        with open(path, "w") as f:
            for line in self.lines:
                f.write(line + "\n")
            for what, n in sorted(self.left.items()):
                f.write("X %d %s\n" % (n, what))


def expect_file(path, scale=1.0, self_insert=False):
    doc = ezdxf.readfile(path)
    ex = Expect(scale)
    for e in doc.modelspace():
        ex.walk(e, [])
    ex.write(os.path.splitext(path)[0] + ".txt")


def layers(doc, names):
    for n in names:
        if n not in doc.layers:
            doc.layers.add(n)


def shapes(msp, version, layer_names, dx=0.0, dy=0.0):
    """One of each kind the version has, on the layers given in turn."""
    modern = version != "R12"
    k = [0]

    def at():
        name = layer_names[k[0] % len(layer_names)]
        k[0] += 1
        return {"layer": name}

    msp.add_line((dx + 1, dy + 2), (dx + 7.5, dy - 3.25), dxfattribs=at())
    msp.add_point((dx - 2.5, dy + 4), dxfattribs=at())
    msp.add_circle((dx + 3, dy + 3), 1.75, dxfattribs=at())
    msp.add_arc((dx + 10, dy), 5, 30, 250, dxfattribs=at())
    msp.add_arc((dx + 10, dy), 5, 300, 45, dxfattribs=at())
    msp.add_arc((dx + 4, dy + 1), 2, 10, 100, dxfattribs=dict(at(), extrusion=(0, 0, -1)))
    msp.add_circle((dx + 4, dy + 1), 2, dxfattribs=dict(at(), extrusion=(0, 0, -1)))
    p = msp.add_polyline2d([(dx, dy), (dx + 6, dy), (dx + 6, dy + 3), (dx, dy + 4)], dxfattribs=at())
    for v, b in zip(p.vertices, [0.5, 0, -0.75, 0]):
        v.dxf.bulge = b
    p = msp.add_polyline2d([(dx, dy), (dx + 4, dy), (dx + 4, dy + 4)], close=True, dxfattribs=at())
    p.dxf.flags = p.dxf.flags | 128  # closed with the linetype-pattern bit: 129
    p.vertices[2].dxf.bulge = 1
    p = msp.add_polyline2d([(dx + 1, dy + 1), (dx + 5, dy + 1), (dx + 3, dy + 6)], close=True,
                           dxfattribs=dict(at(), extrusion=(0, 0, -1)))
    p.vertices[0].dxf.bulge = 0.3
    msp.add_polyline3d([(dx, dy, 2), (dx + 3, dy + 1, 2), (dx + 1, dy + 5, 2)], close=True, dxfattribs=at())
    msp.add_polyline3d([(dx, dy, 0), (dx + 3, dy + 1, 2)], dxfattribs=at())
    msp.add_text("LINE", dxfattribs=dict(at(), insert=(dx, dy)))
    msp.add_solid([(dx, dy), (dx + 1, dy), (dx, dy + 1)], dxfattribs=at())
    msp.add_3dface([(dx, dy, 0), (dx + 1, dy, 1), (dx, dy + 1, 2)], dxfattribs=at())
    if not modern:
        return
    if dx == 0 and dy == 0:  # a circle standing upright, only where no insert turns it
        msp.add_circle((dx, dy), 1, dxfattribs=dict(at(), extrusion=(0, 1, 0)))
    msp.add_lwpolyline([(dx, dy, 0.25), (dx + 5, dy, 0), (dx + 5, dy + 5, -0.5), (dx, dy + 5, 0)],
                       format="xyb", dxfattribs=at())
    lw = msp.add_lwpolyline([(dx + 1, dy + 1, 0), (dx + 6, dy + 1, 0.4), (dx + 6, dy + 4, 0)], format="xyb",
                            close=True, dxfattribs=dict(at(), extrusion=(0, 0, -1), const_width=0.1))
    lw.dxf.flags = lw.dxf.flags | 128
    msp.add_ellipse((dx + 3, dy + 4), (6, 0), 0.5, 0, 2 * math.pi, dxfattribs=at())
    msp.add_ellipse((dx + 3, dy + 4), (3, 5.196152422706632), 0.4, 0.5, 2.75, dxfattribs=at())
    msp.add_ellipse((dx + 3, dy + 4), (0, 4), 0.25, 5.5, 1.0, dxfattribs=at())
    msp.add_ellipse((dx + 2, dy - 1), (4, 1), 0.5, 0.25, 2.0, dxfattribs=dict(at(), extrusion=(0, 0, -1)))
    ctrl = [(dx, dy), (dx + 1, dy + 4), (dx + 3, dy + 5), (dx + 6, dy + 2), (dx + 8, dy + 6), (dx + 11, dy)]
    msp.add_open_spline(ctrl, degree=3, dxfattribs=at())
    msp.add_open_spline(ctrl, degree=2, dxfattribs=at())
    msp.add_open_spline(ctrl[:4], degree=1, dxfattribs=at())
    s = msp.add_spline(dxfattribs=at())  # closed periodic: the control points wrap around
    s.dxf.degree = 3
    ring = [(dx, dy), (dx + 4, dy - 1), (dx + 6, dy + 3), (dx + 3, dy + 6), (dx - 1, dy + 4)]
    s.control_points = ring + ring[:3]
    s.knots = list(range(len(ring) + 3 + 4))
    s.closed = True
    msp.add_spline([(dx, dy), (dx + 2, dy + 3), (dx + 5, dy + 3.5), (dx + 8, dy + 1)], dxfattribs=at())
    msp.add_rational_spline(ctrl[:4], [1, 2, 1, 1], degree=3, dxfattribs=at())
    msp.add_open_spline(ctrl, degree=4, dxfattribs=at())
    msp.add_mtext("text", dxfattribs=dict(at(), insert=(dx, dy)))
    h = msp.add_hatch(dxfattribs=at())
    h.paths.add_polyline_path([(dx, dy), (dx + 1, dy), (dx + 1, dy + 1)])


def entities_file(version, path):
    doc = ezdxf.new(version)
    names = ["0", "Walls", "Holes", "Walls", "20", "Text20"]
    layers(doc, names)
    shapes(doc.modelspace(), version, names)
    msp = doc.modelspace()
    for i in range(1, 256):  # every colour: its code 62 value is never a coordinate
        msp.add_line((i, 0), (i, 10 + i % 7), dxfattribs={"color": i, "layer": "Walls"})
    paper = doc.layout("Layout1")
    paper.add_line((0, 0), (100, 100))
    paper.add_circle((5, 5), 3)
    doc.saveas(path)


def blocks_file(version, path):
    doc = ezdxf.new(version)
    layers(doc, ["Parts", "Frame"])
    b1 = doc.blocks.new("PART", base_point=(2, 1))
    shapes(b1, version, ["0", "Parts"], 2, 1)
    b2 = doc.blocks.new("FRAME")
    b2.add_circle((0, 0), 3, dxfattribs={"layer": "Frame"})
    b2.add_blockref("PART", (5, 0), dxfattribs={"xscale": 0.5, "yscale": 0.5, "rotation": 30})
    b3 = doc.blocks.new("DEEP")
    b3.add_blockref("FRAME", (1, 1), dxfattribs={"rotation": -20, "xscale": -1})
    b3.add_line((0, 0), (1, 1))
    plain = doc.blocks.new("PLAIN")
    plain.add_line((0, 0), (3, 1))
    plain.add_arc((1, 1), 2, 0, 120)
    plain.add_circle((2, 0), 0.5)
    plain.add_attdef("TAG", (0, 0))
    msp = doc.modelspace()
    msp.add_blockref("PART", (0, 0))
    msp.add_blockref("PART", (40, 5), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45})
    msp.add_blockref("PART", (80, 0), dxfattribs={"xscale": -1})
    msp.add_blockref("PART", (120, 0), dxfattribs={"xscale": -1.5, "yscale": -1.5, "rotation": 10})
    msp.add_blockref("PART", (0, 60), dxfattribs={"extrusion": (0, 0, -1), "rotation": 15})
    msp.add_blockref("FRAME", (50, 60), dxfattribs={"rotation": 15})
    msp.add_blockref("DEEP", (100, 60), dxfattribs={"xscale": 1.25, "yscale": 1.25})
    msp.add_blockref("PLAIN", (0, 120), dxfattribs={"xscale": 2, "yscale": 0.5, "rotation": 30})
    msp.add_blockref("PLAIN", (20, 120)).add_auto_attribs({"TAG": "x"})
    m = msp.add_blockref("PLAIN", (50, 120), dxfattribs={"rotation": 30})
    m.grid(size=(2, 3), spacing=(4, 5))
    m = msp.add_blockref("PLAIN", (90, 120))
    m.grid(size=(3, 2), spacing=(0, 6))  # no column spacing: one column
    doc.saveas(path)


def self_insert_file(version, path):
    doc = ezdxf.new(version)
    a = doc.blocks.new("A")
    a.add_line((0, 0), (1, 0))
    a.add_blockref("B", (2, 0))
    b = doc.blocks.new("B")
    b.add_circle((0, 0), 1)
    b.add_blockref("A", (0, 2))
    s = doc.blocks.new("SELF")
    s.add_point((1, 1))
    s.add_blockref("SELF", (1, 1))
    msp = doc.modelspace()
    msp.add_blockref("A", (0, 0))
    msp.add_blockref("SELF", (10, 0))
    msp.add_line((5, 5), (6, 6))
    doc.saveas(path)


def units_file(version, path, unit):
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = unit
    shapes(doc.modelspace(), version, ["0"], 10, 20)
    doc.saveas(path)


def exponent_copy(src, dst, eol):
    """The same file with every real written in exponent form and the given line end."""
    with open(src) as f:
        lines = f.read().splitlines()
    out = []
    for i, line in enumerate(lines):
        if i % 2 == 1 and re.fullmatch(r"\s*-?\d+\.\d+\s*", line) and lines[i - 1].strip() in (
                "10", "20", "11", "21", "40", "42", "50", "51"):
            line = "%.15E" % float(line)
        out.append(line)
    with open(dst, "w", newline="") as f:
        f.write(eol.join(out) + eol)


def corpus(out):
    os.makedirs(out, exist_ok=True)
    listing = []

    def done(name, unit="-", scale=1.0):
        path = os.path.join(out, name)
        expect_file(path, scale)
        listing.append("%s %s" % (name, unit))

    for v in VERSIONS:
        entities_file(v, os.path.join(out, v + "-entities.dxf"))
        done(v + "-entities.dxf")
        exponent_copy(os.path.join(out, v + "-entities.dxf"), os.path.join(out, v + "-exponent-crlf.dxf"), "\r\n")
        done(v + "-exponent-crlf.dxf")
        blocks_file(v, os.path.join(out, v + "-blocks.dxf"))
        done(v + "-blocks.dxf")
        self_insert_file(v, os.path.join(out, v + "-self-insert.dxf"))
        done(v + "-self-insert.dxf")
        if v != "R12":
            units_file(v, os.path.join(out, v + "-millimetres.dxf"), 4)
            done(v + "-millimetres.dxf", "inch", 1 / 25.4)
            units_file(v, os.path.join(out, v + "-inches.dxf"), 1)
            done(v + "-inches.dxf", "mm", 25.4)
            units_file(v, os.path.join(out, v + "-unitless.dxf"), 0)
            done(v + "-unitless.dxf", "inch")
    with open(os.path.join(out, "corpus.txt"), "w") as f:
        f.write("\n".join(listing) + "\n")


def check(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors + auditor.fixes:
        print(e.message)
    sys.exit(1 if auditor.has_errors or auditor.has_fixes else 0)


def bench(path):
    doc = ezdxf.new("R2010")
    cell = doc.blocks.new("CELL")
    for i in range(8):
        cell.add_line((i, 0), (i + 0.5, 1))
    cell.add_arc((4, 2), 1.5, 0, 180)
    cell.add_lwpolyline([(0, 0, 0.25), (3, 0, 0), (3, 3, 0)], format="xyb", close=True)
    row = doc.blocks.new("ROW")
    for i in range(10):
        row.add_blockref("CELL", (i * 10, 0), dxfattribs={"rotation": i * 3})
    msp = doc.modelspace()
    for i in range(1000):
        msp.add_blockref("ROW", ((i % 40) * 120, (i // 40) * 15), dxfattribs={"xscale": 1, "rotation": i % 90})
    doc.saveas(path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--bench":
        bench(sys.argv[2])
    else:
        corpus(sys.argv[1])


if __name__ == "__main__":
    main()
