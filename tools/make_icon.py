"""Draws the tool's icon, a die on a shield, and writes it as a Windows .ico
(PNG images of 16, 32, 48 and 256 pixels). Only the standard library:
    python3 tools/make_icon.py resources/velmora-randomizer.ico
"""
import struct
import sys
import zlib

NAVY = (24, 40, 82)
GOLD = (222, 178, 66)
WHITE = (248, 246, 240)
INK = (30, 30, 40)


def shield(x, y):
    """Inside the shield: a flat top with round corners, sides that curve to a point."""
    if y < 0.08 or y > 0.95 or x < 0.08 or x > 0.92:
        return False
    if y < 0.55:
        return True
    half = 0.42 * (1 - ((y - 0.55) / 0.40) ** 2) ** 0.5
    return abs(x - 0.5) <= half


def die(x, y):
    """The die's face: a square with round corners, and where its pips are."""
    left, top, size, round_ = 0.30, 0.24, 0.40, 0.07
    u, v = x - left, y - top
    if not (0 <= u <= size and 0 <= v <= size):
        return None
    cu, cv = min(max(u, round_), size - round_), min(max(v, round_), size - round_)
    if (u - cu) ** 2 + (v - cv) ** 2 > round_ ** 2:
        return None
    for pu, pv in ((0.25, 0.25), (0.75, 0.25), (0.5, 0.5), (0.25, 0.75), (0.75, 0.75)):
        if (u / size - pu) ** 2 + (v / size - pv) ** 2 < 0.011:
            return INK
    return WHITE


def colour(x, y):
    face = die(x, y)
    if face:
        return face + (255,)
    if shield(x, y):
        inner = shield(0.5 + (x - 0.5) / 0.88, 0.08 + (y - 0.08) / 0.9)
        return (NAVY if inner else GOLD) + (255,)
    return (0, 0, 0, 0)


def image(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    alpha = c[3]
                    for i in range(3):
                        total[i] += c[i] * alpha
                    total[3] += alpha
            n = samples * samples
            a = total[3] / n
            rgb = [int(total[i] / total[3]) if total[3] else 0 for i in range(3)]
            row += bytes(rgb + [int(a)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(path):
    sizes = [16, 32, 48, 256]
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as file:
        file.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
