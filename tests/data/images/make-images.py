#!/usr/bin/env python3
"""Writes the small PNG and TGA files the image loader tests and the fuzz seeds use.

Every picture is described here by its exact pixel values, so the tests can state what a
decoder must produce. Run from anywhere; the files land beside this script and in
fuzz/corpus/image-loader-fuzz/. The JPEG files come from make-jpegs.c in this folder.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "image-loader-fuzz")

# 5 x 3 RGBA picture shared by several files: (r, g, b, a) per pixel, rows top to bottom.
RGBA_5x3 = [
    [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (10, 20, 30, 40), (0, 0, 0, 0)],
    [(1, 2, 3, 4), (50, 60, 70, 80), (90, 100, 110, 120), (130, 140, 150, 160), (255, 255, 255, 255)],
    [(200, 150, 100, 50), (7, 7, 7, 7), (128, 128, 128, 255), (33, 66, 99, 132), (250, 5, 250, 5)],
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_bits(values, depth):
    """Packs sample values of less than 8 bits, leftmost first, padding the last byte."""
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(values), per_byte):
        byte = 0
        group = values[i:i + per_byte]
        for j, v in enumerate(group):
            byte |= v << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def row_bytes(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in samples)
    return pack_bits(samples, depth)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, colour_type, depth, rows, palette=None, trns=None, gamma=None,
        interlaced=False):
    """rows: list of rows, each a list of per-pixel sample tuples."""
    raw = bytearray()
    if interlaced:
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, width, dx))
            if not xs:
                continue
            for y in range(y0, height, dy):
                samples = [s for x in xs for s in rows[y][x]]
                raw += b"\0" + row_bytes(samples, depth)
    else:
        for row in rows:
            samples = [s for pixel in row for s in pixel]
            raw += b"\0" + row_bytes(samples, depth)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                      1 if interlaced else 0))
    if gamma is not None:
        out += chunk(b"gAMA", struct.pack(">I", gamma))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += chunk(b"IEND", b"")
    return out


def tga(width, height, bits, pixels_bottom_up, image_type=2, descriptor=None, rle_stream=None):
    """pixels_bottom_up: rows from the bottom, each pixel (b, g, r[, a])."""
    if descriptor is None:
        descriptor = 8 if bits == 32 else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height, bits,
                         descriptor)
    if rle_stream is not None:
        return header + rle_stream
    return header + b"".join(bytes(p) for row in pixels_bottom_up for p in row)


def files():
    rgba = RGBA_5x3
    yield "rgba8.png", png(5, 3, 6, 8, rgba)
    yield "rgb8.png", png(5, 3, 2, 8, [[p[:3] for p in row] for row in rgba])
    yield "grey8.png", png(4, 2, 0, 8, [[(0,), (64,), (128,), (255,)], [(1,), (2,), (3,), (4,)]])
    yield "grey-alpha8.png", png(3, 1, 4, 8, [[(10, 255), (20, 128), (30, 0)]])
    yield "grey1.png", png(9, 2, 0, 1, [[(1,), (0,)] * 4 + [(1,)], [(0,)] * 9])
    yield "palette-trns.png", png(4, 1, 3, 2, [[(0,), (1,), (2,), (3,)]],
                                  palette=[(255, 0, 0), (0, 255, 0), (0, 0, 255), (9, 9, 9)],
                                  trns=bytes([0, 128]))
    yield "rgba16.png", png(2, 1, 6, 16, [[(0x1234, 0xff00, 0x0001, 0xffff),
                                           (0x8000, 0x7fff, 0xabcd, 0x0100)]])
    yield "rgba8-interlaced.png", png(5, 3, 6, 8, rgba, interlaced=True)
    # A linear-light file (gAMA 1.0): mid grey brightens for a 2.2 screen.
    yield "grey8-linear.png", png(1, 1, 2, 8, [[(128, 128, 128)]], gamma=100000)
    # Stated as 1/2.2: left as stored.
    yield "grey8-gamma045.png", png(1, 1, 2, 8, [[(128, 128, 128)]], gamma=45455)

    bottom_up = [[(b, g, r, a) for (r, g, b, a) in row] for row in reversed(rgba)]
    yield "rgba32-bottom-up.tga", tga(5, 3, 32, bottom_up)
    yield "rgb24-bottom-up.tga", tga(5, 3, 24, [[p[:3] for p in row] for row in bottom_up])
    # Run-length: a repeat packet of 7 pixels runs across the bottom row into the next
    # one, then raw packets finish the picture.
    stream = bytearray()
    stream += bytes([0x80 | 6, 1, 2, 3, 255])
    stream += bytes([7]) + bytes([40, 50, 60, 255]) * 8
    yield "rgba32-rle.tga", tga(5, 3, 32, None, image_type=10, rle_stream=bytes(stream))


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in files():
        for folder in (HERE, CORPUS):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
