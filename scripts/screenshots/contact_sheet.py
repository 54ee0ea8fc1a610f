#!/usr/bin/env python3
"""Lays pictures out as one contact sheet, each shrunk by a whole factor (box average).

    contact_sheet.py OUT.png COLUMNS FACTOR IN.png...

Reads and writes 8-bit RGB or RGBA PNGs, not interlaced (what the game's screenshot writes),
with nothing but the standard library: no imaging package is installed on the build machines.
Tiles are placed left to right, top to bottom, with a 4-pixel dark gap; a missing or unreadable
picture leaves its tile dark grey and is named on stderr.
"""
import struct
import sys
import zlib

GAP = 4
BACKGROUND = (24, 24, 24)
MISSING = (64, 64, 64)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no header")
    w, h, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB/RGBA, not interlaced")
    bpp = 3 if color == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        start = y * (stride + 1)
        kind = raw[start]
        cur = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                cur[i] = (cur[i] + cur[i - bpp]) & 255
        elif kind == 2:
            cur = bytearray((a + b) & 255 for a, b in zip(cur, prev))
        elif kind == 3:
            for i in range(stride):
                left = cur[i - bpp] if i >= bpp else 0
                cur[i] = (cur[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = cur[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError("bad filter %d" % kind)
        rows.append(cur)
        prev = cur
    if bpp == 4:  # drop alpha
        rows = [bytearray(b for i, b in enumerate(r) if i % 4 != 3) for r in rows]
    return w, h, rows


def shrink(w, h, rows, factor):
    tw, th = w // factor, h // factor
    out = []
    n = factor * factor
    for ty in range(th):
        sums = [0] * (tw * 3)
        for r in rows[ty * factor:(ty + 1) * factor]:
            for c in range(3):
                plane = r[c::3]
                for tx in range(tw):
                    sums[tx * 3 + c] += sum(plane[tx * factor:(tx + 1) * factor])
        out.append(bytearray(s // n for s in sums))
    return tw, th, out


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    out, cols, factor, inputs = argv[1], int(argv[2]), int(argv[3]), argv[4:]
    tiles, tw, th = [], 0, 0
    for path in inputs:
        try:
            tile = shrink(*read_png(path), factor)
            tw, th = max(tw, tile[0]), max(th, tile[1])
        except (OSError, ValueError, zlib.error) as e:
            sys.stderr.write("%s: %s\n" % (path, e))
            tile = None
        tiles.append(tile)
    if tw == 0:
        sys.stderr.write("no picture could be read\n")
        return 1
    cols = max(1, min(cols, len(tiles)))
    nrows = (len(tiles) + cols - 1) // cols
    width, height = cols * tw + (cols + 1) * GAP, nrows * th + (nrows + 1) * GAP
    sheet = [bytearray(bytes(BACKGROUND) * width) for _ in range(height)]
    for i, tile in enumerate(tiles):
        x0 = GAP + (i % cols) * (tw + GAP)
        y0 = GAP + (i // cols) * (th + GAP)
        for y in range(th):
            row = sheet[y0 + y]
            if tile is not None and y < tile[1]:
                line = tile[2][y]
            else:
                line = bytes(MISSING) * tw
            row[x0 * 3:x0 * 3 + len(line)] = line
    write_png(out, width, height, sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
