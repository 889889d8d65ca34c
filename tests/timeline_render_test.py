#!/usr/bin/env python3
"""qvminfo --svg draws what the cadence says: the SVG is well-formed XML, and
a real renderer (rsvg-convert) draws the band in the legend's colours, the
pulldown film's where the film is and the top-first colour where that is.

    timeline_render_test.py QVMINFO RSVG_CONVERT WORK_FOLDER
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"


def frame_map(entries):
    return ("QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=25\n"
            + "\n".join(entries) + "\n9\n")


def png_pixels(data):
    """The width, height and rows of RGB(A) bytes of an 8-bit PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and interlace == 0 and colour in (2, 6), header
    size = 4 if colour == 6 else 3
    raw = zlib.decompress(chunks)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up = previous[x]
            corner = previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                # Paeth: whichever of left, up and corner is nearest to
                # left + up - corner, in that order on a tie.
                guess = left + up - corner
                to_left, to_up = abs(guess - left), abs(guess - up)
                to_corner = abs(guess - corner)
                if to_left <= to_up and to_left <= to_corner:
                    nearest = left
                elif to_up <= to_corner:
                    nearest = up
                else:
                    nearest = corner
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, size, rows


def main():
    qvminfo, rsvg_convert, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    # The first half pulldown film, the second constant top-first.
    entries = ["7 0 0 1 1"] + ["3", "0", "1", "2"] * 500
    entries += ["7 1 0 2 1"] + ["2"] * 2000
    source = work / "film-then-video.qvm"
    source.write_text(frame_map(entries))
    svg = work / "film-then-video.svg"
    subprocess.run([qvminfo, "--svg", str(svg), str(source)], check=True,
                   stdout=subprocess.DEVNULL)

    tree = ElementTree.parse(svg)  # well-formed, or this raises
    root = tree.getroot()
    assert root.tag == SVG + "svg", root.tag
    legend = {rect.get("id"): rect.get("fill")
              for rect in root.iter(SVG + "rect") if rect.get("id")}
    band = [rect for group in root.iter(SVG + "g")
            if group.get("id") == "band" for rect in group]
    assert len(band) == 2, [rect.attrib for rect in band]

    png = work / "film-then-video.png"
    subprocess.run([rsvg_convert, "--format=png", "--output", str(png),
                    str(svg)], check=True)
    width, height, size, rows = png_pixels(png.read_bytes())
    assert (width, height) == (int(root.get("width")),
                               int(root.get("height"))), (width, height)

    def colour_at(x, y):
        return "#%02X%02X%02X" % tuple(rows[y][x * size:x * size + 3])

    first = band[0]
    middle_y = int(float(first.get("y")) + float(first.get("height")) / 2)
    left_x = int(float(first.get("x")) + float(first.get("width")) / 2)
    second = band[1]
    right_x = int(float(second.get("x")) + float(second.get("width")) / 2)
    checks = [(left_x, "legend-pulldown_film"), (right_x, "legend-top_first")]
    for x, legend_id in checks:
        drawn = colour_at(x, middle_y)
        expected = legend[legend_id].upper()
        assert drawn == expected, (x, middle_y, drawn, legend_id, expected)
    # The legend's own squares are drawn in the same colours.
    for legend_id in ("legend-pulldown_film", "legend-top_first"):
        rect = next(rect for rect in root.iter(SVG + "rect")
                    if rect.get("id") == legend_id)
        x = int(float(rect.get("x")) + 7)
        y = int(float(rect.get("y")) + 7)
        assert colour_at(x, y) == legend[legend_id].upper(), legend_id
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
