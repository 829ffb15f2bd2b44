#!/usr/bin/env python3
"""Writes the three word-heavy ISO programs that once made the drawing reader's fuzz target slow
(about a million words each, just under that target's word bound): straight lines, arcs, and lines
with an upper shape. Too large for the corpus; time one with
    bench/tools/iso-reader-inputs.py DIR && build/fuzz/fuzz/fuzz_IsoReader DIR/lines.iso
(the target must stay well under its one-second hang bound on each)."""
import os
import sys


def write(path, head, body, count):
    with open(path, "w") as f:
        f.write(head)
        for i in range(count):
            f.write(body(i))
        f.write("M02\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: iso-reader-inputs.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Three words a line.
    write(f"{out}/lines.iso", "G92 X0 Y0\nG91\n",
          lambda i: f"G01 X{(i % 97) / 100:.3f} Y{-(i % 89) / 100:.3f}\n", 322000)
    # Five words a line, both directions.
    write(f"{out}/arcs.iso", "G92 X0 Y0\nG91\n",
          lambda i: f"G0{2 + i % 2} X1.000 Y0 I0.500 J{(i % 7) / 10:.3f}\n", 199000)
    # Seven words a line, lower and upper shape.
    write(f"{out}/upper.iso", "G92 X0 Y0\nG141\n",
          lambda i: f"G01 X{i % 50}.5 Y{i % 31}.25 : G01 X{i % 50 + 1}.5 Y{i % 31}.75\n", 142000)


if __name__ == "__main__":
    main()
